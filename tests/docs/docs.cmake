# The user documentation against the tree: its links and headings, the
# scripts and CMake targets it names, and its Java examples compiled against
# the bridges' classes. The x64 lane, whose build has every target, program
# and class the documents name, runs it; the ThreadSanitizer lane, whose
# build has fewer, leaves it to that lane: the documents and scripts are the
# same in every build, and a program that prints its usage starts no thread.
if(NOT TARNELL_CORE_ONLY AND NOT TARNELL_TSAN)
    add_test(NAME Docs.LinksAndCommands
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-docs.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
                     ${TARNELL_JAVAC} ${TARNELL_JAVA_CLASSES})
    set_tests_properties(Docs.LinksAndCommands PROPERTIES COST 60)
endif()

# The seed renewal commands of docs/testing.md write the seeds and nothing
# else into the checkout; the programs they run are those of every full
# build, and the ThreadSanitizer lane leaves them to the others.
if(NOT TARNELL_CORE_ONLY AND NOT TARNELL_TSAN)
    add_test(NAME Docs.SeedRenewalCommands
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-seed-renewal.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    set_tests_properties(Docs.SeedRenewalCommands PROPERTIES ENVIRONMENT "TZ=UTC")
endif()

# The commands of docs/testing.md that run one case of a test program after
# a failed check pass and write nothing into the checkout; the x64 build
# stands for every lane's.
if(NOT TARNELL_CORE_ONLY AND NOT TARNELL_TSAN)
    add_test(NAME Docs.RerunCommands
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-rerun-commands.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
endif()
