# The time limit of every test, set here alone. A limit only guards against
# a hang: a test that waits for something makes the wait observable, it does
# not time it. So a limit is generous (TARNELL_TEST_TIME_LIMIT for a case,
# more for a test whose own work is long, tarnell_time_limit) and grows with
# the one knob a slow or crowded machine turns, the environment variable
# TARNELL_TEST_TIME_SCALE (a whole number from 1 to 100, default 1), which
# CTest reads each time it starts: every limit is multiplied by it, and so are
# the hang guards inside the tests (testsupport::hangLimit, hang_limit of
# tests/support/time-limit.sh), up to TARNELL_TEST_TIME_CAP, so that a hung
# case fails within ten minutes however crowded the machine. scripts/check
# raises it when the machine's load is above its processors.
#
# Included by the build and, at CTest's start, by the files that set the
# limits (tarnell_time_scale, tarnell_apply_time_limits).

# The seconds one test case has, before the scale.
set(TARNELL_TEST_TIME_LIMIT 300)
# The most seconds the scale makes of a limit (one given above it stays).
set(TARNELL_TEST_TIME_CAP 600)

# TARNELL_TEST_TIME_SCALE, 1 when unset; another value than a whole number
# from 1 to 100 (leading zeros aside) stops CTest, saying so.
function(tarnell_time_scale out)
    set(scale "$ENV{TARNELL_TEST_TIME_SCALE}")
    if(scale STREQUAL "")
        set(scale 1)
    elseif(scale MATCHES "^0*([1-9][0-9]?|100)$")
        set(scale "${CMAKE_MATCH_1}")
    else()
        message(FATAL_ERROR "TARNELL_TEST_TIME_SCALE takes a whole number from 1 to 100, not '${scale}'")
    endif()
    set(${out} ${scale} PARENT_SCOPE)
endfunction()

# The seconds given multiplied by the scale, at most TARNELL_TEST_TIME_CAP
# (or the seconds given, when they are more), into `out`.
function(tarnell_scaled_limit seconds scale out)
    math(EXPR scaled "${seconds} * ${scale}")
    set(cap ${TARNELL_TEST_TIME_CAP})
    if(seconds GREATER cap)
        set(cap ${seconds})
    endif()
    if(scaled GREATER cap)
        set(scaled ${cap})
    endif()
    set(${out} ${scaled} PARENT_SCOPE)
endfunction()

# At CTest's start: the tests named get their limits, pairs of a name and
# its seconds, scaled.
function(tarnell_apply_time_limits)
    tarnell_time_scale(scale)
    set(pairs ${ARGN})
    list(LENGTH pairs left)
    while(left GREATER 0)
        list(POP_FRONT pairs name seconds)
        tarnell_scaled_limit(${seconds} ${scale} seconds)
        set_tests_properties("${name}" PROPERTIES TIMEOUT ${seconds})
        math(EXPR left "${left} - 2")
    endwhile()
endfunction()

# In the build: gives the test more than a case's limit, for a test whose
# own work is long (its file says what it does). Every other test added
# with add_test has TARNELL_TEST_TIME_LIMIT; the GoogleTest suites have it
# for each of their cases (cmake/GTestSuites.cmake).
function(tarnell_time_limit test seconds)
    if(seconds LESS TARNELL_TEST_TIME_LIMIT)
        message(FATAL_ERROR "${test}: a limit of ${seconds} s is below a case's ${TARNELL_TEST_TIME_LIMIT} s")
    endif()
    set_property(GLOBAL PROPERTY "tarnell_time_limit_${test}" ${seconds})
endfunction()

# The tests added with add_test in the folder given and those below it.
function(tarnell_collect_tests dir out)
    get_property(found DIRECTORY ${dir} PROPERTY TESTS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        tarnell_collect_tests(${subdir} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Called once at the end of the top-level CMakeLists.txt: the limits of the
# tests added with add_test go into a file that CTest reads after every
# test of the tree is known (the include file of a folder of the build's
# own, cmake/time-limits, the last CTest reads), once every folder, and the
# tests added at its end, are read.
function(tarnell_set_time_limits)
    add_subdirectory(${PROJECT_SOURCE_DIR}/cmake/time-limits ${PROJECT_BINARY_DIR}/time-limits)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tarnell_write_time_limits)
endfunction()
function(tarnell_write_time_limits)
    tarnell_collect_tests(${PROJECT_SOURCE_DIR} tests)
    set(limits)
    foreach(test IN LISTS tests)
        get_property(seconds GLOBAL PROPERTY "tarnell_time_limit_${test}")
        if(NOT seconds)
            set(seconds ${TARNELL_TEST_TIME_LIMIT})
        endif()
        string(APPEND limits "    [==[${test}]==] ${seconds}\n")
    endforeach()
    file(WRITE ${PROJECT_BINARY_DIR}/time-limits/limits.cmake "\
# The time limits of the tests added with add_test (cmake/TestTimeLimits.cmake).
include([==[${CMAKE_CURRENT_FUNCTION_LIST_FILE}]==])
tarnell_apply_time_limits(
${limits})
")
endfunction()
