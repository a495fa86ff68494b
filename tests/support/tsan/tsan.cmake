# Under ThreadSanitizer: glibc's freeing of an ended thread's thread-local
# blocks, which the runtime reports as a race, is left out of the reports.
if(TARNELL_TSAN)
    add_library(thread_local_block MODULE ${CMAKE_CURRENT_LIST_DIR}/ThreadLocalBlock.cpp)
    add_executable(ended_threads_blocks ${CMAKE_CURRENT_LIST_DIR}/EndedThreadsBlocks.cpp)
    target_link_libraries(ended_threads_blocks PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
    add_test(NAME ThreadSanitizer.EndedThreadsBlocksAreNoRace
        COMMAND ended_threads_blocks $<TARGET_FILE:thread_local_block>)
endif()
