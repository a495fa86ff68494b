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
