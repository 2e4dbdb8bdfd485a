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

# Libraries written in one interface language, opened under the system
# locale of the other.
foreach(locale en_US zh_CN)
    add_test(NAME library_window_columns_${locale}
             COMMAND library_window_tests --gtest_filter=*LibraryOfEitherLanguage*)
    set_tests_properties(library_window_columns_${locale} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;LC_ALL=${locale}.UTF-8;MG_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endforeach()
