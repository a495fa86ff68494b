# Renewing the fuzz seeds (docs/testing.md) into a folder that cannot take
# them: the round-trip test that writes them fails and names the seed, rather
# than passing with nothing written.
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
    PROPERTIES ENVIRONMENT "TARNELL_SEED_DIR=${MISSING_SEED_DIR};TZ=UTC" TIMEOUT 300)
