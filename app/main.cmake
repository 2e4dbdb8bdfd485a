# The main window and the desktop program's entry.
set(MG_MAIN_DIR ${CMAKE_CURRENT_LIST_DIR}/main)
add_library(mg_main STATIC
    ${MG_MAIN_DIR}/TfmMain.h
    ${MG_MAIN_DIR}/TfmMain.cpp
    ${MG_MAIN_DIR}/MicrophoneLine.h
    ${MG_MAIN_DIR}/MicrophoneLine.cpp
    ${MG_MAIN_DIR}/TrayMenu.h
    ${MG_MAIN_DIR}/TrayMenu.cpp
    ${MG_MAIN_DIR}/MainSetup.h
    ${MG_MAIN_DIR}/MainSetup.cpp
    ${MG_MAIN_DIR}/SingleInstance.h
    ${MG_MAIN_DIR}/SingleInstance.cpp
    ${MG_MAIN_DIR}/QtTranslations.h
    ${MG_MAIN_DIR}/QtTranslations.cpp
    ${MG_MAIN_DIR}/DesktopMain.cpp
    ${CMAKE_SOURCE_DIR}/resources/TfmMain.ui)
target_link_libraries(mg_main PUBLIC mg_dialogs mg_library_ui mg_ui mg_display mg_recording mg_settings
                                     mg_cli mg_audio Qt6::Widgets Qt6::Network)

# Loaded by the program only for the desktop, so the command-line modes start
# without the GUI libraries. It lies beside the program in the build tree.
add_library(morrigalstane_desktop MODULE ${MG_MAIN_DIR}/DesktopModule.cpp)
target_link_libraries(morrigalstane_desktop PRIVATE mg_main)
set_target_properties(morrigalstane_desktop PROPERTIES
    PREFIX "" OUTPUT_NAME morrigalstane-desktop
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
list(APPEND MG_APP_DEPENDS morrigalstane_desktop)
