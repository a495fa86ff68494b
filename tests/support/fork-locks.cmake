# Every mutex, condition variable, once-flag and lock-taking static of src/
# and external/ has a fork entry (src/RaidLib/Util/StorForkSafe.h) or a line
# of tests/support/fork-locks.txt saying why it needs none: a scan of the
# sources (check-fork-locks.py), the same in every build, run by the x64
# lane for all.
if(NOT TARNELL_CORE_ONLY AND NOT TARNELL_TSAN)
    find_program(PYTHON3 python3 REQUIRED)
    add_test(NAME ForkLocks.EveryLockHasAnEntryOrAReason
             COMMAND ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/check-fork-locks.py ${PROJECT_SOURCE_DIR}
                     ${CMAKE_CURRENT_LIST_DIR}/fork-locks.txt)
endif()
