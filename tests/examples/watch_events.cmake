# watch_events over the simulators' default scenarios: a fresh run reports
# both controllers as added, a failing member disk gives its defunct-drive
# event (for the Pelm monitor too), the ending rebuild its completion once,
# runs with --fresh repeat themselves; a bad argument, output that cannot be
# written and --help get their answers and statuses.
if(NOT TARNELL_CORE_ONLY)
    add_test(NAME WatchEvents.ScriptedChanges
             COMMAND $<TARGET_FILE:in_own_root>
                     ${CMAKE_CURRENT_LIST_DIR}/check-watch-events.sh $<TARGET_FILE:watch_events>)
    set_tests_properties(WatchEvents.ScriptedChanges PROPERTIES ENVIRONMENT "TZ=UTC" COST 50)
endif()
