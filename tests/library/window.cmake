# The library window and its filter, with the simulated player and with real
# playback on a private PulseAudio server.
find_package(Qt6 REQUIRED COMPONENTS Test)
mg_add_test(library_window_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_fixture.cpp
            ${CMAKE_CURRENT_LIST_DIR}/window_table_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/window_commands_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/window_playback_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/window_realplay_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/window_filter_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/window_messagebox_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/window_volumes_test.cpp
    LIBS mg_library_ui Qt6::Test)
