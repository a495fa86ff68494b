# cim_enum over the framework's test module and over libkrnacim: what it
# prints, its namespaces and class names, its class list, its answers to bad
# arguments, a library without providers (the simulated controller API), a
# full device, an unusable standard output and --help.
if(TARGET cimple)
    add_test(NAME CimEnum.TestModule
             COMMAND $<TARGET_FILE:in_own_root>
                     ${CMAKE_CURRENT_LIST_DIR}/check-cim-enum.sh $<TARGET_FILE:cim_enum>
                     $<TARGET_FILE:cimple_test_module> ${CMAKE_CURRENT_LIST_DIR}/expected
                     $<TARGET_FILE:tarnellapi>)
    set_tests_properties(CimEnum.TestModule PROPERTIES COST 50)
endif()
