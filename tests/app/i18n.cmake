# The interface language: its choice, the embedded English translation, and
# a check that every source text has a finished translation.
string(JOIN "|" MG_TRANSLATED_DIRS_JOINED ${MG_TRANSLATED_DIRS})
mg_add_test(app_language_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/language_test.cpp
    LIBS mg_i18n)
target_compile_definitions(app_language_test PRIVATE
    MG_LUPDATE="${MG_LUPDATE}" MG_TS_FILE="${MG_TS_FILE}"
    MG_TRANSLATED_DIRS="${MG_TRANSLATED_DIRS_JOINED}" MG_SOURCE_DIR_FOR_LUPDATE="${CMAKE_SOURCE_DIR}")

# The windows in both languages, and files that do not depend on the language.
mg_add_test(app_language_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/language_window_test.cpp
    LIBS mg_main mg_i18n)
target_compile_definitions(app_language_window_test PRIVATE MG_TS_FILE="${MG_TS_FILE}")
