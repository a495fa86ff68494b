# The scripts under scripts/ and .ci/run: their usages, before anything is
# installed or built, their answers to a full device, bad arguments, bad
# environment values and a closed standard output, and where the output of
# the installation and the build goes. The scripts are the same in every build;
# the ThreadSanitizer lane leaves them to the others.
if(NOT TARNELL_CORE_ONLY AND NOT TARNELL_TSAN)
    add_test(NAME Scripts.UsageAndArguments
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-scripts.sh ${PROJECT_SOURCE_DIR}/scripts)
    # Some hundreds of runs of the scripts, as many at once as there are
    # processors: minutes on a machine that other builds keep busy (over
    # nine on 2 cores niced at a load of 27), so four times a case's time
    # limit. Like every long test, it starts early (COST, the
    # higher the earlier), so that no long test runs alone at the end of a
    # lane.
    set_tests_properties(Scripts.UsageAndArguments PROPERTIES COST 100)
    tarnell_time_limit(Scripts.UsageAndArguments 1200)
    # scripts/check compiles through ccache only where no other user can
    # change its cache folder or configuration (as root, with files of
    # nobody's; skipped otherwise).
    add_test(NAME Scripts.CompilerCacheTrusted
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-ccache.sh ${PROJECT_SOURCE_DIR}/scripts)
    set_tests_properties(Scripts.CompilerCacheTrusted PROPERTIES SKIP_RETURN_CODE 77)
endif()
