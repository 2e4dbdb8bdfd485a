# Voice-activated recording core: exact tests over a hand-driven clock.
mg_add_test(recording_core_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_auto_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/controller_manual_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/controller_display_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/controller_preroll_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/controller_diskfull_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/command_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/formats_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/datetime_agreement_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/journal_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/journal_kill_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RecordingRig.h
    LIBS mg_recording)
# Our Opus files decoded by Debian's chromium, headless.
mg_add_test(recording_browser_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/formats_browser_test.cpp
            ${CMAKE_SOURCE_DIR}/tests/web/Chromium.cpp
            ${CMAKE_SOURCE_DIR}/tests/web/Chromium.h
    LIBS mg_recording)
