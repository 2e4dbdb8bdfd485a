# Interface language: the choice, the translators and the English translation.
# Chinese is the source language; resources/translations/morrigalstane_en.ts
# holds the English texts, compiled by lrelease and embedded in the program.
# `cmake --build build --target update_translations` brings new source texts
# into the .ts file (lupdate), to be translated there.
set(MG_I18N_DIR ${CMAKE_CURRENT_LIST_DIR}/i18n)
# Cached: the tests read the same file and folders.
set(MG_TS_FILE ${CMAKE_SOURCE_DIR}/resources/translations/morrigalstane_en.ts CACHE INTERNAL "")
# The folders lupdate reads for source texts (code and .ui layouts).
set(MG_TRANSLATED_DIRS ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/base ${CMAKE_SOURCE_DIR}/ui ${CMAKE_SOURCE_DIR}/library
    ${CMAKE_SOURCE_DIR}/recording ${CMAKE_SOURCE_DIR}/audio ${CMAKE_SOURCE_DIR}/resources
    CACHE INTERNAL "")

find_program(MG_LUPDATE NAMES lupdate lupdate-qt6 HINTS /usr/lib/qt6/bin REQUIRED)
find_program(MG_LRELEASE NAMES lrelease lrelease-qt6 HINTS /usr/lib/qt6/bin REQUIRED)

set(MG_QM_FILE ${CMAKE_CURRENT_BINARY_DIR}/i18n/morrigalstane_en.qm)
add_custom_command(OUTPUT ${MG_QM_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/i18n
    COMMAND ${MG_LRELEASE} -silent -removeidentical ${MG_TS_FILE} -qm ${MG_QM_FILE}
    DEPENDS ${MG_TS_FILE}
    COMMENT "Compiling the English translation"
    VERBATIM)

add_library(mg_i18n STATIC ${MG_I18N_DIR}/Language.cpp ${MG_I18N_DIR}/Language.h)
target_link_libraries(mg_i18n PUBLIC Qt6::Core)
set_source_files_properties(${MG_QM_FILE} PROPERTIES GENERATED TRUE)
qt_add_resources(mg_i18n mg_translations PREFIX /i18n BASE ${CMAKE_CURRENT_BINARY_DIR}/i18n
                 FILES ${MG_QM_FILE})

add_custom_target(update_translations
    COMMAND ${MG_LUPDATE} -silent -I ${CMAKE_SOURCE_DIR} -locations none -no-obsolete -source-language zh_CN
            -target-language en ${MG_TRANSLATED_DIRS} -ts ${MG_TS_FILE}
    COMMENT "Reading the source texts into ${MG_TS_FILE}"
    VERBATIM)
