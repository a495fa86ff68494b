# The packages lane's look at the host's folders of the packages, which the
# lane must leave as it found them (check-host-folders.sh over a root of its
# own). The script is the same in every build; the ThreadSanitizer lane
# leaves it to the others.
if(NOT TARNELL_CORE_ONLY AND NOT TARNELL_TSAN)
    add_test(NAME Packaging.HostFoldersCompared COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-host-folders.sh)
endif()
