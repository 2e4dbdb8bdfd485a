# Settings, threshold, about and device dialogs (mg_dialogs, QtWidgets).
set(MG_DIALOGS_DIR ${CMAKE_CURRENT_LIST_DIR}/dialogs)
add_library(mg_dialogs STATIC
    ${MG_DIALOGS_DIR}/SetupHost.h
    ${MG_DIALOGS_DIR}/SetupHost.cpp
    ${MG_DIALOGS_DIR}/DialogLook.h
    ${MG_DIALOGS_DIR}/DialogLook.cpp
    ${MG_DIALOGS_DIR}/GoWebsite.h
    ${MG_DIALOGS_DIR}/GoWebsite.cpp
    ${MG_DIALOGS_DIR}/SoundSettings.h
    ${MG_DIALOGS_DIR}/SoundSettings.cpp
    ${MG_DIALOGS_DIR}/TfmSetup.h
    ${MG_DIALOGS_DIR}/TfmSetup.cpp
    ${MG_DIALOGS_DIR}/TfmPorog.h
    ${MG_DIALOGS_DIR}/TfmPorog.cpp
    ${MG_DIALOGS_DIR}/TfmAbout.h
    ${MG_DIALOGS_DIR}/TfmAbout.cpp
    ${MG_DIALOGS_DIR}/TfmDevices.h
    ${MG_DIALOGS_DIR}/TfmDevices.cpp
    ${CMAKE_SOURCE_DIR}/resources/TfmSetup.ui
    ${CMAKE_SOURCE_DIR}/resources/TfmPorog.ui
    ${CMAKE_SOURCE_DIR}/resources/TfmAbout.ui
    ${CMAKE_SOURCE_DIR}/resources/TfmDevices.ui
)
target_link_libraries(mg_dialogs PUBLIC Qt6::Widgets mg_display mg_message_box mg_recording)
