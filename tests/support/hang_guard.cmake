# A case made to hang at the largest scale: the programs' case guard ends it
# within its cap, showing the stacks of its threads and of its child
# (check-hang-guard.sh). The 32-bit lane's programs run under qemu, whose
# own stacks the tools would show; the ThreadSanitizer lane leaves it to
# the x64 one.
if(NOT TARNELL_CORE_ONLY AND NOT TARNELL_TSAN)
    add_executable(hanging_case ${CMAKE_CURRENT_LIST_DIR}/hang/HangingCase.cpp)
    target_link_libraries(hanging_case PRIVATE test_support)
    add_test(NAME HangGuard.EndsAHungCaseShowingItsStacks
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-hang-guard.sh $<TARGET_FILE:hanging_case>)
endif()
