# The harness bodies and seeds: built into the fuzzers here and into the ordinary tests, which
# run every harness over its seeds and over the inputs fuzzing has found.
set(WBU_FUZZ_HARNESS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/config_file_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/datagrams.cpp
    ${CMAKE_CURRENT_LIST_DIR}/device_harnesses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protocol_harnesses.cpp ${CMAKE_CURRENT_LIST_DIR}/seeds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_harnesses.cpp)
