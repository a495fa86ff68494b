# The allocation-failure sweeps: programs that define the process's global
# allocation operators (FailingAllocator.cpp) over the core library's own,
# so that one request of the libraries fails as an exhausted heap makes it
# fail. alloc_failure_tests sweeps a configuration read, the snapshot read,
# the Tarnell monitor and show_config from its start on, alloc_failure_pelm_tests the Pelm monitor's polls,
# alloc_failure_cim_tests cim_enum from its start on (the module's load),
# one request of every kind through the provider module as the test broker
# drives it, every allocation of the diagnostics'
# requests and, with the framework's create answering null on demand
# (FailingCreate.cpp), every instance they make, the framework's indication
# delivery and its instance map. None is part of the 32-bit build; under
# ThreadSanitizer they sweep fewer points (SweepPoints.h).
if(NOT TARNELL_CORE_ONLY)
    add_executable(alloc_failure_tests ${CMAKE_CURRENT_LIST_DIR}/AllocationFailureTest.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/FailingAllocator.cpp)
    target_link_libraries(alloc_failure_tests PRIVATE watchtarnell tarnellapi test_support ${CMAKE_DL_LIBS})
    target_include_directories(alloc_failure_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/monitor)
    target_compile_definitions(alloc_failure_tests PRIVATE MONITOR_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/monitor/data")
    # show_config with the sweeps' allocator, which fails the request that
    # its environment names from the program's start on, the load of the
    # libraries included (FailingAllocator.cpp): the sweep of the program.
    add_executable(show_config_failing ${PROJECT_SOURCE_DIR}/examples/show_config/show_config.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/FailingAllocator.cpp)
    target_link_libraries(show_config_failing PRIVATE tarnellcore ${CMAKE_DL_LIBS})
    target_include_directories(show_config_failing PRIVATE ${PROJECT_SOURCE_DIR}/examples/common)
    add_dependencies(alloc_failure_tests show_config_failing tarnellapi)
    target_compile_definitions(alloc_failure_tests PRIVATE SHOW_CONFIG_FAILING="$<TARGET_FILE:show_config_failing>"
                                                           TARNELLAPI_DIR="$<TARGET_FILE_DIR:tarnellapi>")
    # Its sweeps take up to half a minute each: they start early.
    tarnell_add_gtest(alloc_failure_tests PROPERTIES COST 50)

    # The Pelm monitor's polls, in a program of their own: a process that
    # holds both monitor libraries runs the first one's monitor core.
    add_executable(alloc_failure_pelm_tests ${CMAKE_CURRENT_LIST_DIR}/PelmAllocationFailureTest.cpp
                                            ${CMAKE_CURRENT_LIST_DIR}/FailingAllocator.cpp)
    target_link_libraries(alloc_failure_pelm_tests PRIVATE watchpelm pelmcore test_support ${CMAKE_DL_LIBS})
    target_include_directories(alloc_failure_pelm_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/monitor
                                                                ${PROJECT_SOURCE_DIR}/tests/monitor/pelm)
    target_compile_definitions(alloc_failure_pelm_tests PRIVATE
        MONITOR_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/monitor/data")
    tarnell_add_gtest(alloc_failure_pelm_tests)
endif()
if(TARGET krnacim)
    add_executable(alloc_failure_cim_tests ${CMAKE_CURRENT_LIST_DIR}/CimAllocationFailureTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/FailingAllocator.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/FailingCreate.cpp
                                           ${PROJECT_SOURCE_DIR}/tests/cim_broker/MonitorLibrariesAsan.cpp)
    target_include_directories(alloc_failure_cim_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/provider/module
                                                               ${PROJECT_SOURCE_DIR}/tests/provider
                                                               ${PROJECT_SOURCE_DIR}/tests/monitor
                                                               ${PROJECT_SOURCE_DIR}/tests/external/cimple)
    # The framework's own sweeps: its instance map over the test classes, and
    # its indication delivery with the test module.
    cimple_class_table(alloc_failure_cim_tests ${PROJECT_SOURCE_DIR}/tests/external/cimple/TestClasses.mof)
    # Linked as krnacim_tests is: the family stand-ins whose simulations the
    # test sets, and libwatchqorl ahead of the module's monitor libraries.
    target_link_libraries(alloc_failure_cim_tests PRIVATE cim_broker cimple veskcore pelmcore tarnellapi watchqorl
                                                          test_support ${CMAKE_DL_LIBS})
    target_compile_definitions(alloc_failure_cim_tests PRIVATE KRNACIM_MODULE="$<TARGET_FILE:krnacim>"
                                                               CIM_ENUM="$<TARGET_FILE:cim_enum>"
                                                               CIM_ENUM_FAILING="$<TARGET_FILE:cim_enum_failing>"
                                                               CIMPLE_TEST_MODULE="$<TARGET_FILE:cimple_test_module>")
    # The monitor fixture of the alert provider's seams.
    target_compile_definitions(alloc_failure_cim_tests PRIVATE
                               MONITOR_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/monitor/data")
    # cim_enum with the sweeps' allocator: the sweep of the module's load and
    # first requests, as a CIM server loads it (FailingAllocator.cpp).
    add_executable(cim_enum_failing ${PROJECT_SOURCE_DIR}/tests/cim_broker/cim_enum.cpp
                                    ${PROJECT_SOURCE_DIR}/tests/cim_broker/MonitorLibrariesAsan.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/FailingAllocator.cpp)
    target_link_libraries(cim_enum_failing PRIVATE cim_broker tarnellcore ${CMAKE_DL_LIBS})
    target_include_directories(cim_enum_failing PRIVATE ${PROJECT_SOURCE_DIR}/external/cimple/include
                                                        ${PROJECT_SOURCE_DIR}/examples/common)
    add_dependencies(alloc_failure_cim_tests krnacim cim_enum cim_enum_failing cimple_test_module)
    # Its sweeps take up to a minute each: they start early.
    tarnell_add_gtest(alloc_failure_cim_tests PROPERTIES COST 50)
endif()

# clang links its ThreadSanitizer runtime into each program whole, its
# allocation operators included, which the sweeps' programs define: they
# take the runtime's C++ part as an archive, from which only what they do
# not define is linked (they allocate through the core library's operators,
# which the runtime's malloc serves).
if(TARNELL_TSAN AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(runtime "${TARNELL_SANITIZER_RUNTIME_DIR}/libclang_rt.tsan")
    foreach(program alloc_failure_tests show_config_failing alloc_failure_pelm_tests alloc_failure_cim_tests
                    cim_enum_failing)
        if(TARGET ${program})
            target_link_options(${program} PRIVATE -fno-sanitize-link-runtime
                "LINKER:--whole-archive,${runtime}-x86_64.a,--no-whole-archive"
                "LINKER:--dynamic-list=${runtime}-x86_64.a.syms" "${runtime}_cxx-x86_64.a")
        endif()
    endforeach()
endif()
