# krnacim-register against stand-ins of sfcb's and OpenPegasus's tools: a
# registration, its removal, a second run, a missing server, a schema that
# lacks a class, a failure at each step and a signal, and the package's
# removal (its prerm) with a server's tool that cannot be run
# (check-register.sh).
# The script is the same in every build; the ThreadSanitizer lane leaves it
# to the others.
if(NOT TARNELL_CORE_ONLY AND NOT TARNELL_TSAN)
    add_test(NAME Packaging.RegisterCommand
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-register.sh
                     ${PROJECT_SOURCE_DIR}/src/provider/deploy/krnacim-register
                     $<TARGET_PROPERTY:krnacim_deployment,CIMPLE_DEPLOYMENT_DIR>
                     ${PROJECT_SOURCE_DIR}/debian/tarnell-krnacim.prerm)
    # Dozens of runs of the command, each starting the stand-ins' tools, in
    # groups side by side: three times a case's time limit.
    set_tests_properties(Packaging.RegisterCommand PROPERTIES COST 60)
    tarnell_time_limit(Packaging.RegisterCommand 900)
endif()
