# The install layout of the Debian packages (debian/), taken when
# TARNELL_PACKAGING is on; debian/*.install split it into the packages.
#
#   <libdir>/tarnell/         the libraries, private to the packages (no
#                             other program links them but through the
#                             development files), the module, the catalogue
#   <libdir>/jni/             the core library for Java, a link (debian/)
#   share/java/tarnell.jar    the classes of the Java bridges (a link to
#                             tarnell-<version>.jar)
#   share/krnacim/            the module's class and registration files
#   bin/, sbin/               the programs and the registration command
#   include/tarnell/          the core library's headers
#   <libdir>/pkgconfig/, <libdir>/cmake/Tarnell/
#                             how a host program finds them
#
# Every library and program finds the others in <libdir>/tarnell by its
# run path, fixed at install (the build tree keeps $ORIGIN and its own
# folders, so that the build's programs still run, cimple_deploy among them).
include(GNUInstallDirs)
set(TARNELL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tarnell)
set(TARNELL_PRIVATE_RPATH ${CMAKE_INSTALL_FULL_LIBDIR}/tarnell)

set(TARNELL_PACKAGED_LIBRARIES tarnellcore pelmcore veskcore watchqorl watchpelm watchtarnell tarnellapi cimple krnacim)
set(TARNELL_PACKAGED_PROGRAMS show_config watch_events cim_enum)
set_target_properties(${TARNELL_PACKAGED_LIBRARIES} ${TARNELL_PACKAGED_PROGRAMS} PROPERTIES
    INSTALL_RPATH ${TARNELL_PRIVATE_RPATH} BUILD_WITH_INSTALL_RPATH OFF)
install(TARGETS ${TARNELL_PACKAGED_LIBRARIES} LIBRARY DESTINATION ${TARNELL_PRIVATE_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/external/raidnls/RaidNLS.properties DESTINATION ${TARNELL_PRIVATE_LIBDIR})
install(TARGETS ${TARNELL_PACKAGED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The module's class and registration files, and the command that registers
# them in a CIM server.
get_target_property(deploy_dir krnacim_deployment CIMPLE_DEPLOYMENT_DIR)
foreach(file krnacim.mof krnacim-interop.mof krnacim.reg krnacim-interop.reg krnacim-pegasus.mof)
    install(FILES ${deploy_dir}/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/krnacim)
endforeach()
install(PROGRAMS ${PROJECT_SOURCE_DIR}/src/provider/deploy/krnacim-register DESTINATION ${CMAKE_INSTALL_SBINDIR})

# The Java classes of the bridges as one jar, named with its version as
# Debian's Java policy asks, and tarnell.jar, a link to it.
set(TARNELL_JAR ${CMAKE_BINARY_DIR}/java/tarnell-${PROJECT_VERSION}.jar)
add_custom_command(OUTPUT ${TARNELL_JAR}
    COMMAND ${TARNELL_JDK_HOME}/bin/jar --create --file ${TARNELL_JAR} -C ${TARNELL_JAVA_CLASSES} .
    DEPENDS ${CMAKE_BINARY_DIR}/java/tarnell_java.stamp
    COMMENT "jar tarnell.jar"
    VERBATIM)
add_custom_target(tarnell_jar ALL DEPENDS ${TARNELL_JAR})
add_dependencies(tarnell_jar tarnell_java)
file(CREATE_LINK tarnell-${PROJECT_VERSION}.jar ${CMAKE_BINARY_DIR}/java/tarnell.jar SYMBOLIC)
install(FILES ${TARNELL_JAR} ${CMAKE_BINARY_DIR}/java/tarnell.jar DESTINATION ${CMAKE_INSTALL_DATADIR}/java)

# The core library's headers, and how a host program finds them and the
# library: pkg-config (tarnellcore.pc) or find_package(Tarnell), whose
# target Tarnell::tarnellcore carries the headers and the library.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/RaidLib ${PROJECT_SOURCE_DIR}/src/RaidModel
                  ${PROJECT_SOURCE_DIR}/src/storagedll
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarnell FILES_MATCHING PATTERN "*.h")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarnellcore.pc.in ${CMAKE_BINARY_DIR}/packaging/tarnellcore.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tarnellcore.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
include(CMakePackageConfigHelpers)
configure_file(${CMAKE_CURRENT_LIST_DIR}/TarnellConfig.cmake.in ${CMAKE_BINARY_DIR}/packaging/TarnellConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/TarnellConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/TarnellConfig.cmake ${CMAKE_BINARY_DIR}/packaging/TarnellConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tarnell)

# The installed cim_enum runs over the installed module by default.
target_compile_definitions(cim_enum PRIVATE CIM_ENUM_DEFAULT_MODULE="${TARNELL_PRIVATE_RPATH}/libkrnacim.so")
