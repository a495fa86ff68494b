# The event lists of the event-rule tests are read back in one file of their
# own, compiled once for core_tests.
target_sources(core_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TarnellEventList.cpp)
