# Unity builds of the check's lanes and of the Debian packages (included by
# the builds with tests, the fuzz build and TARNELL_UNITY, before their
# targets): the sources of each target are compiled eight at a time, each
# batch one translation unit, which more than halves the compile time (the
# headers, GoogleTest's among them, and the templates they instantiate are
# compiled once a batch instead of once a file). The plain build compiles
# file by file.
#
# Files of one batch share their file-local names: two files of a target
# that define the same name in an anonymous namespace (or a static one), or
# whose names make a call of the other ambiguous, cannot be in one batch.
# The files listed below (paths below the source tree) are compiled alone,
# in every target that has them. A new file-local name that clashes with
# another file's in a batch fails the build with "redefinition of ...":
# rename it, or add the file here.
set(TARNELL_UNITY_ALONE
    external/cimple/src/Convert.cpp
    src/RaidModel/Implementation/Tarnell/TarnellEventsSafte.cpp
    src/RaidModel/Implementation/Tarnell/TarnellPhysicalBuild.cpp
    src/RaidModel/Interface/LogicalDrive.cpp
    src/monitor/BaseRaidMonitorPhrases.cpp
    tests/RaidLib/TarnellLibTest.cpp
    tests/RaidModel/Implementation/Tarnell/TarnellBasicLogicalDriveExpandTest.cpp
    tests/RaidModel/Implementation/Tarnell/TarnellEventsPhysicalTest.cpp
    tests/RaidModel/Implementation/Tarnell/TarnellEventsTest.cpp
    tests/RaidModel/Interface/ChunkTest.cpp
    tests/RaidModel/Interface/HardDriveTest.cpp
    tests/RaidModel/Interface/LogicalDriveTest.cpp
    tests/RaidModel/Interface/SystemAddressIndexTest.cpp
    tests/RaidModel/Serialization/XMLWriterTest.cpp
    tests/alloc/FailingCreate.cpp
    tests/monitor/LogicalDriveRulesTest.cpp
    tests/provider/DiskDriveProvidersTest.cpp
    tests/provider/StorageProvidersTest.cpp
    tests/provider/StorageVolumeTest.cpp
    tests/provider/module/ProfileModuleTest.cpp
    tests/provider/module/ReloadModuleTest.cpp
    tests/storagedll/jvm/LegacyNativesTest.cpp
    tests/storagedll/jvm/LegacyRaidConfigTest.cpp
    tests/storagedll/jvm/LegacyRaidNativesTest.cpp
    tests/storagedll/jvm/LegacyShapesTest.cpp
    tests/support/TestPchHost.cpp
)

# Anonymous-namespace types used in a batch's classes are no fault there
# (GCC warns about them as if the files were headers).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

# Marks the listed files of every target of the project as compiled alone;
# run once every directory has been read.
function(tarnell_unity_alone dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        foreach(source IN LISTS sources)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
            cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
            if(relative IN_LIST TARNELL_UNITY_ALONE)
                set_source_files_properties(${source} DIRECTORY ${dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        tarnell_unity_alone(${subdir})
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tarnell_unity_alone ${PROJECT_SOURCE_DIR})
