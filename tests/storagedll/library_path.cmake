# A library whose dependency lies beside it and is found by a run path of
# $ORIGIN, the two in a folder of their own, as vendors ship theirs:
# core_tests loads it by paths through links (LibraryPathTest.cpp).
add_library(dll_origin_dependency SHARED ${CMAKE_CURRENT_LIST_DIR}/origin/OriginDependency.cpp)
add_library(dll_origin SHARED ${CMAKE_CURRENT_LIST_DIR}/origin/OriginLibrary.cpp)
target_link_libraries(dll_origin PRIVATE dll_origin_dependency)
set_target_properties(dll_origin dll_origin_dependency PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/origin)
# The run path to the dependency's folder, its own: "$ORIGIN".
set_target_properties(dll_origin PROPERTIES BUILD_RPATH_USE_ORIGIN ON)
add_dependencies(core_tests dll_origin)
target_compile_definitions(core_tests PRIVATE
    DLL_ORIGIN_LIBRARY="$<TARGET_FILE:dll_origin>"
    DLL_ORIGIN_DEPENDENCY="$<TARGET_FILE:dll_origin_dependency>")

# Copies of that library that lead the loader elsewhere for its dependency:
# by other run paths (DT_RUNPATH, or DT_RPATH with the old tags), and by a
# name with a folder (the soname of a copy of the dependency). The options
# go to the linker in a file, where "$ORIGIN" needs no escape from CMake,
# Ninja and the shell. The legacy Java bridge refuses those whose
# dependency could load from where another user may change it
# (LibraryPathTest.cpp).
set(dll_origin_runpath "-rpath '$ORIGIN/../gone:$ORIGIN/../deps' --enable-new-dtags")
set(dll_origin_rpath "-rpath '\${ORIGIN}/../deps' --disable-new-dtags")
set(dll_origin_relative "-rpath 'deps' --enable-new-dtags")
set(dll_origin_empty "-rpath ':$ORIGIN/../deps' --enable-new-dtags")
set(dll_origin_token "-rpath '$ORIGIN/../$LIB' --enable-new-dtags")
set(dll_origin_by_path "")
set(dll_origin_dependency_by_path "-soname 'deps/libdll_origin_dependency.so'")
add_library(dll_origin_dependency_by_path SHARED ${CMAKE_CURRENT_LIST_DIR}/origin/OriginDependency.cpp)
set_target_properties(dll_origin_dependency_by_path PROPERTIES NO_SONAME ON)
foreach(variant runpath rpath relative empty token by_path)
    add_library(dll_origin_${variant} SHARED ${CMAKE_CURRENT_LIST_DIR}/origin/OriginLibrary.cpp)
    set_target_properties(dll_origin_${variant} PROPERTIES SKIP_BUILD_RPATH ON)
    if(variant STREQUAL by_path)
        target_link_libraries(dll_origin_${variant} PRIVATE dll_origin_dependency_by_path)
    else()
        target_link_libraries(dll_origin_${variant} PRIVATE dll_origin_dependency)
    endif()
    add_dependencies(core_tests dll_origin_${variant})
endforeach()
foreach(target dll_origin_runpath dll_origin_rpath dll_origin_relative dll_origin_empty dll_origin_token
               dll_origin_by_path dll_origin_dependency_by_path)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}.ld "${${target}}")
    target_link_options(${target} PRIVATE "-Wl,@${CMAKE_CURRENT_BINARY_DIR}/${target}.ld")
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${target}.ld
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/origin-variants)
endforeach()
target_compile_definitions(core_tests PRIVATE DLL_ORIGIN_VARIANTS="${CMAKE_CURRENT_BINARY_DIR}/origin-variants")

# The parts of a vendor's library that the legacy Java bridge loads only
# when nothing of another user's can come with them (LibraryPathTest.cpp):
# the vendor's library, which needs libmid.so beside it (a run path of
# $ORIGIN: DT_RUNPATH, or DT_RPATH with the old tags and ../more too) or is
# an auxiliary filter of a library in ../shared; libmid.so bare, or needing
# libleaf.so by a run path of its own or through the vendor's DT_RPATH (its
# own DT_RPATH holds only the build's folders, and it has no DT_RUNPATH,
# which would stop the loader from using the vendor's); and the code of
# another user's that a test plants under any of those names. Each in a
# folder of its own under loadcheck/.
set(loadcheck_dir ${CMAKE_CURRENT_BINARY_DIR}/loadcheck)
# Each: the target's variant, its macros, the variants it needs, its output
# name, its options to the linker. "system" stands for a library of the
# system's, libdl.so.2 (glibc's, of either class), which the process has not
# loaded: a vendor's library that needs it loads it from the system.
set(loadcheck_libraries
    "system|||dl|-soname libdl.so.2"
    "leaf|LOADCHECK_LEAF||leaf|"
    "mid|LOADCHECK_MID||mid|"
    "mid_leaf|LOADCHECK_MID LOADCHECK_NEEDS_LEAF|leaf|mid|--disable-new-dtags"
    "mid_up|LOADCHECK_MID LOADCHECK_NEEDS_LEAF|leaf|mid|-rpath '$ORIGIN/../deps' --enable-new-dtags"
    "mid_relative|LOADCHECK_MID LOADCHECK_NEEDS_LEAF|leaf|mid|-rpath 'deps' --enable-new-dtags"
    "vendor|LOADCHECK_VENDOR|mid|vendor|-rpath '$ORIGIN' --enable-new-dtags"
    "vendor_system|LOADCHECK_VENDOR|mid system|vendor|-rpath '$ORIGIN' --enable-new-dtags"
    "vendor_rpath|LOADCHECK_VENDOR|mid_leaf|vendor|-rpath '$ORIGIN:$ORIGIN/../more' --disable-new-dtags"
    "vendor_aux|LOADCHECK_AUXILIARY_VENDOR||vendor|-f '$ORIGIN/../shared/libaux.so'")
foreach(entry ${loadcheck_libraries})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 variant)
    list(GET fields 1 macros)
    list(GET fields 2 needs)
    list(GET fields 3 name)
    list(GET fields 4 options)
    set(target loadcheck_${variant})
    separate_arguments(macros)
    separate_arguments(needs)
    add_library(${target} SHARED ${CMAKE_CURRENT_LIST_DIR}/loadcheck/LoadCheckLibraries.cpp)
    target_compile_definitions(${target} PRIVATE ${macros})
    foreach(need ${needs})
        target_link_libraries(${target} PRIVATE loadcheck_${need})
    endforeach()
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}.ld "${options}")
    target_link_options(${target} PRIVATE "-Wl,@${CMAKE_CURRENT_BINARY_DIR}/${target}.ld")
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} SKIP_BUILD_RPATH ON
        LINK_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${target}.ld
        LIBRARY_OUTPUT_DIRECTORY ${loadcheck_dir}/${variant})
    if(variant STREQUAL system)
        set_target_properties(${target} PROPERTIES NO_SONAME ON)
    endif()
    add_dependencies(core_tests ${target})
endforeach()
add_library(loadcheck_nobodys SHARED ${CMAKE_CURRENT_LIST_DIR}/loadcheck/NobodysCode.cpp)
set_target_properties(loadcheck_nobodys PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${loadcheck_dir})
add_dependencies(core_tests loadcheck_nobodys)
target_compile_definitions(core_tests PRIVATE LOADCHECK_LIBRARIES="${loadcheck_dir}")
