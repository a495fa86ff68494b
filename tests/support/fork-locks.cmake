# Every mutex, condition variable, once-flag and lock-taking static of src/
# and external/ has a fork entry (src/RaidLib/Util/StorForkSafe.h) or a line
# of tests/support/fork-locks.txt saying why it needs none, and so has every
# call of the C library that takes a lock a fork does not make anew: the
# build's translation units read by libclang (check-fork-locks.py, Debian's
# python3-clang-14, under Debian's python3), the same in every build, run by
# the x64 lane for all; and the check finds a lock by its type however it is
# spelled (check-fork-locks-cases.py).
if(NOT TARNELL_CORE_ONLY AND NOT TARNELL_TSAN AND NOT TARNELL_FUZZ)
    find_program(DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
    add_test(NAME ForkLocks.EveryLockHasAnEntryOrAReason
             COMMAND ${DEBIAN_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/check-fork-locks.py ${PROJECT_SOURCE_DIR}
                     ${CMAKE_CURRENT_LIST_DIR}/fork-locks.txt ${CMAKE_BINARY_DIR}/compile_commands.json 4)
    # It parses some forty translation units, four at a time: it starts early.
    set_tests_properties(ForkLocks.EveryLockHasAnEntryOrAReason PROPERTIES PROCESSORS 4 COST 60)
    add_test(NAME ForkLocks.LocksAreFoundByTheirTypes
             COMMAND ${DEBIAN_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/check-fork-locks-cases.py
                     ${CMAKE_CURRENT_LIST_DIR}/check-fork-locks.py ${PROJECT_SOURCE_DIR} ${CMAKE_CXX_COMPILER})
endif()
