# The main window and the desktop program's entry.
set(MG_MAIN_DIR ${CMAKE_CURRENT_LIST_DIR}/main)
add_library(mg_main STATIC
    ${MG_MAIN_DIR}/TfmMain.h
    ${MG_MAIN_DIR}/TfmMain.cpp
    ${MG_MAIN_DIR}/SingleInstance.h
    ${MG_MAIN_DIR}/SingleInstance.cpp
    ${MG_MAIN_DIR}/DesktopMain.cpp
    ${CMAKE_SOURCE_DIR}/resources/TfmMain.ui)
target_link_libraries(mg_main PUBLIC mg_dialogs mg_library_ui mg_display mg_recording mg_settings
                                     mg_cli mg_audio Qt6::Widgets Qt6::Network)
list(APPEND MG_APP_LIBS mg_main)
