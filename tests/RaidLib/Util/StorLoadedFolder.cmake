# A small library that finds its own folder as it is loaded; core_tests
# copies it into folders of its own and loads it from there.
add_library(loaded_folder_test MODULE ${CMAKE_CURRENT_LIST_DIR}/LoadedFolderModule.cpp)
target_link_libraries(loaded_folder_test PRIVATE tarnellcore)
add_dependencies(core_tests loaded_folder_test)
target_compile_definitions(core_tests PRIVATE LOADED_FOLDER_MODULE="$<TARGET_FILE:loaded_folder_test>")
