# Every test has a time limit of at least a case's five minutes, and
# TARNELL_TEST_TIME_SCALE multiplies each (cmake/TestTimeLimits.cmake),
# as CTest reads this build's tests. The CMake files are the same in every
# build; the 32-bit and ThreadSanitizer lanes leave the test to the others.
if(NOT TARNELL_CORE_ONLY AND NOT TARNELL_TSAN)
    find_program(PYTHON3 python3 REQUIRED)
    add_test(NAME TimeLimits.EveryTestScaled
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-time-limits.sh ${CMAKE_CTEST_COMMAND} ${PYTHON3}
                     ${CMAKE_BINARY_DIR})
endif()
