# A case made to hang at the largest scale: the programs' case guard ends it
# within its cap, showing the stacks of its threads and of its child
# (check-hang-guard.sh); and the guard kills what it listed, no process
# that took the number of one that ended (ListedProcesses.cpp). The 32-bit
# lane's programs run under qemu, whose own stacks the tools would show;
# the ThreadSanitizer lane leaves it to the x64 one.
if(NOT TARNELL_CORE_ONLY AND NOT TARNELL_TSAN)
    add_executable(hanging_case ${CMAKE_CURRENT_LIST_DIR}/hang/HangingCase.cpp)
    target_link_libraries(hanging_case PRIVATE test_support)
    add_test(NAME HangGuard.EndsAHungCaseShowingItsStacks
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-hang-guard.sh $<TARGET_FILE:hanging_case>)
    add_executable(listed_processes ${CMAKE_CURRENT_LIST_DIR}/hang/ListedProcesses.cpp)
    target_link_libraries(listed_processes PRIVATE test_support)
    add_test(NAME HangGuard.KillsOnlyTheProcessesItListed COMMAND listed_processes)
endif()
