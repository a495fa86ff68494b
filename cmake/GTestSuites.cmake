# Read by CTest (through the file tarnell_add_gtest writes for each test
# program): lists the program's tests and adds one CTest test per test suite,
# all its cases in one process, and one per case for the suites that need a
# process each. Each test program starts under the sanitizers in a fraction
# of a second, much of a short case's run; a suite's cases share that.
#
# Set by the including file:
#   gtest_program     the test program
#   gtest_emulator    what starts the lane's programs (qemu-i386 in the
#                     32-bit lane), may be empty
#   gtest_prefix      put before every CTest test name (may be empty)
#   gtest_each_case   the suites run a case to a process ("Suite"), and the
#                     cases run alone ("Suite.Case"), their suite's other
#                     cases together
#   gtest_workdir     the tests' working directory
#   gtest_case_timeout  the time limit of one case in seconds; a suite gets
#                     it for each of its cases, and each is multiplied by
#                     TARNELL_TEST_TIME_SCALE, up to TARNELL_TEST_TIME_CAP
#                     (cmake/TestTimeLimits.cmake)
#   gtest_properties  further test properties, name value ...

include(${CMAKE_CURRENT_LIST_DIR}/TestTimeLimits.cmake)
tarnell_time_scale(gtest_scale)
tarnell_scaled_limit(${gtest_case_timeout} ${gtest_scale} gtest_case_timeout)

# CTest reads this with the policies of a script: the ones of today for it.
cmake_policy(PUSH)
cmake_policy(VERSION 3.19)

if(NOT EXISTS "${gtest_program}")
    # As CMake's own discovery does: a test that fails, naming the program.
    get_filename_component(missing "${gtest_program}" NAME)
    add_test("${gtest_prefix}${missing}_NOT_BUILT" "${gtest_program}")
    cmake_policy(POP)
    return()
endif()

execute_process(COMMAND ${gtest_emulator} "${gtest_program}" --gtest_list_tests
                WORKING_DIRECTORY "${gtest_workdir}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE status
                TIMEOUT ${gtest_case_timeout})
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${gtest_program} --gtest_list_tests failed (${status}):\n${listing}${listing_errors}")
endif()

# The listing: "Suite." on a line of its own, then each case indented by two
# spaces; a parameterised one or one of a typed suite ends in "  # ...".
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "  #.*" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set("cases_of_${suite}")
    elseif(line MATCHES "^  ([^ ]+)$" AND DEFINED suite)
        list(APPEND "cases_of_${suite}" "${CMAKE_MATCH_1}")
    endif()
endforeach()

# A test of a case alone; a case that GTEST_SKIP()s shows as skipped.
function(add_case_test suite case)
    set(name "${gtest_prefix}${suite}.${case}")
    add_test("${name}" ${gtest_emulator} "${gtest_program}" "--gtest_filter=${suite}.${case}")
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${gtest_workdir}" TIMEOUT "${gtest_case_timeout}"
                         SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" ${gtest_properties})
endfunction()

foreach(suite IN LISTS suites)
    set(together)
    set(alone)
    foreach(case IN LISTS "cases_of_${suite}")
        if(suite IN_LIST gtest_each_case OR "${suite}.${case}" IN_LIST gtest_each_case)
            add_case_test("${suite}" "${case}")
            list(APPEND alone "${suite}.${case}")
        else()
            list(APPEND together "${case}")
        endif()
    endforeach()
    list(LENGTH together count)
    if(count EQUAL 0)
        continue()
    endif()
    # The suite's other cases in one process, in the order of the listing; a
    # case that skips leaves the suite passing on the others.
    set(filter "${suite}.*")
    if(alone)
        list(JOIN alone ":" excluded)
        string(APPEND filter "-${excluded}")
    endif()
    set(name "${gtest_prefix}${suite}")
    math(EXPR timeout "${gtest_case_timeout} * ${count}")
    add_test("${name}" ${gtest_emulator} "${gtest_program}" "--gtest_filter=${filter}")
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${gtest_workdir}" TIMEOUT "${timeout}"
                         ${gtest_properties})
endforeach()

cmake_policy(POP)
