# The packages lane's isolation from the host's folders of the packages
# (check-isolation.sh, over a host of its own in a mount namespace): a
# writer of the host's beside it, and the lane's own writes named. The
# script is the same in every build; the ThreadSanitizer lane leaves it to
# the others.
if(NOT TARNELL_CORE_ONLY AND NOT TARNELL_TSAN)
    add_test(NAME Packaging.LaneIsolated
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-isolation.sh ${CMAKE_CURRENT_LIST_DIR}/check-packages.sh)
    set_tests_properties(Packaging.LaneIsolated PROPERTIES SKIP_RETURN_CODE 77)
endif()
