# The main-job program against the simulator's default scenario: its output
# must be well-formed XML (xmllint) naming both controllers, their drives and
# logical drives, and the running rebuild, and its task list each
# controller's tasks under a comment naming it; without a usable controller
# library it is the document of an empty system; --help, a bad argument and
# output that cannot be written get their answers and statuses.
if(NOT TARNELL_CORE_ONLY)
    find_program(XMLLINT xmllint REQUIRED)
    add_test(NAME ShowConfig.DefaultScenario
             COMMAND $<TARGET_FILE:in_own_root>
                     ${CMAKE_CURRENT_LIST_DIR}/check-show-config.sh $<TARGET_FILE:show_config> ${XMLLINT}
                     $<TARGET_FILE_DIR:tarnellapi>)
    set_tests_properties(ShowConfig.DefaultScenario PROPERTIES ENVIRONMENT "TZ=UTC" COST 30)
endif()
