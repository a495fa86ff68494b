# The user documentation against the tree: its links and headings, the
# scripts and CMake targets it names, and its Java examples compiled against
# the bridges' classes.
if(NOT TARNELL_CORE_ONLY)
    add_test(NAME Docs.LinksAndCommands
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-docs.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
                     ${TARNELL_JAVAC} ${TARNELL_JAVA_CLASSES})
    set_tests_properties(Docs.LinksAndCommands PROPERTIES TIMEOUT 120)
endif()
