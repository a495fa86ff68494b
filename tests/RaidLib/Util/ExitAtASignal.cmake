# A process that signals stop while it writes to a log it cannot use;
# core_tests starts it and stops it (StorLogFile).
add_executable(exit_at_a_signal ${CMAKE_CURRENT_LIST_DIR}/ExitAtASignal.cpp)
target_include_directories(exit_at_a_signal PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(exit_at_a_signal PRIVATE tarnellcore)
add_dependencies(core_tests exit_at_a_signal)
target_compile_definitions(core_tests PRIVATE EXIT_AT_A_SIGNAL="$<TARGET_FILE:exit_at_a_signal>")
