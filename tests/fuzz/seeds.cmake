# Renewing the fuzz seeds (docs/testing.md) into a folder that cannot take
# them: the round-trip test that writes them fails and names the seed, rather
# than passing with nothing written. Single-threaded tests, which the
# ThreadSanitizer lane leaves to the others (its core_tests holds only the
# tests that start threads).
if(NOT TARNELL_TSAN)
    set(MISSING_SEED_DIR /nonexistent/tarnell-seeds)
    add_test(NAME FuzzSeeds.SystemSeedsToAMissingFolderFail
             COMMAND core_tests --gtest_filter=SystemRoundTrip.SecondDocumentDiffersOnlyByWhatTheReadersDoNotRestore)
    add_test(NAME FuzzSeeds.SnapshotSeedsToAMissingFolderFail
             COMMAND watchpelm_tests --gtest_filter=SnapshotRoundTrip.ReadTreeAnswersAsTheLiveTreeAndWritesTheSameFile)
    set_tests_properties(FuzzSeeds.SystemSeedsToAMissingFolderFail PROPERTIES
        PASS_REGULAR_EXPRESSION "the fuzz seed ${MISSING_SEED_DIR}/system-written.xml cannot be written")
    set_tests_properties(FuzzSeeds.SnapshotSeedsToAMissingFolderFail PROPERTIES
        PASS_REGULAR_EXPRESSION "the fuzz seed ${MISSING_SEED_DIR}/snapshot-written.xml cannot be written")
    set_tests_properties(FuzzSeeds.SystemSeedsToAMissingFolderFail FuzzSeeds.SnapshotSeedsToAMissingFolderFail
        PROPERTIES ENVIRONMENT "TARNELL_SEED_DIR=${MISSING_SEED_DIR};TZ=UTC")
endif()

# The seeds that scripts write (tests/fuzz/make-*-seeds.py) are those in the
# repository: each script, run into a folder of the test's own, writes the
# same files, so a change of what a script reads (the shipped message
# catalogue, say) that left its seeds stale fails. The scripts and their
# seeds are the same in every build; the ThreadSanitizer lane leaves them to
# the others.
if(NOT TARNELL_CORE_ONLY AND NOT TARNELL_TSAN)
    find_program(PYTHON3 python3 REQUIRED)
    add_test(NAME FuzzSeeds.ScriptsWriteTheRepositorySeeds
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-seed-scripts.sh ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR})
endif()
