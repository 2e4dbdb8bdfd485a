# Command line, settings store and the modes without a window.
mg_add_test(app_cli_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/settings_store_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/recorder_settings_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/headless_input_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/headless_longrun_test.cpp
            ${CMAKE_SOURCE_DIR}/tests/recording/WavBuilder.h
    LIBS mg_cli mg_settings PkgConfig::SNDFILE)

# The built program, run as a user runs it (file input, errors, and live
# recording from a private PulseAudio server).
mg_add_test(app_program_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_process_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/headless_live_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/cli_keeping_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/formats_program_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/service_live_test.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/NotifySocket.h
            ${CMAKE_SOURCE_DIR}/tests/recording/WavBuilder.h
    LIBS mg_library_core)
target_compile_definitions(app_program_tests PRIVATE
    MG_PROGRAM="$<TARGET_FILE:morrigalstane>" MG_README="${CMAKE_SOURCE_DIR}/README.md"
    MG_TS_FILE="${MG_TS_FILE}")
add_dependencies(app_program_tests morrigalstane)
