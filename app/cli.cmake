# Program entry, command line, headless modes and the settings store.
set(MG_CLI_DIR ${CMAKE_CURRENT_LIST_DIR})

# The stored values: one table of keys and the store (QtCore only).
add_library(mg_settings STATIC ${MG_CLI_DIR}/settings/SettingKeys.cpp
                               ${MG_CLI_DIR}/settings/SettingKeys.h
                               ${MG_CLI_DIR}/settings/SettingsStore.cpp
                               ${MG_CLI_DIR}/settings/SettingsStore.h)
target_link_libraries(mg_settings PUBLIC Qt6::Core)

# The recorder's settings read, applied and written in one place, for the
# desktop and the modes without a window.
add_library(mg_recorder_settings STATIC ${MG_CLI_DIR}/settings/RecorderSettings.cpp
                                        ${MG_CLI_DIR}/settings/RecorderSettings.h)
target_link_libraries(mg_recorder_settings PUBLIC mg_settings mg_recording)

# Running as a service: systemd's notifications (one source per platform),
# priorities for the journal, reopening a lost capture device, starting
# with the desktop session.
if(WIN32)
    set(MG_SERVICE_PLATFORM_SOURCES ${MG_CLI_DIR}/service/ServiceNotifierNone.cpp
                                    ${MG_CLI_DIR}/service/AutostartWin.cpp)
else()
    set(MG_SERVICE_PLATFORM_SOURCES ${MG_CLI_DIR}/service/ServiceNotifier.cpp
                                    ${MG_CLI_DIR}/service/AutostartXdg.cpp)
endif()
add_library(mg_service STATIC
    ${MG_SERVICE_PLATFORM_SOURCES} ${MG_CLI_DIR}/service/ServiceNotifier.h
    ${MG_CLI_DIR}/service/Autostart.h
    ${MG_CLI_DIR}/service/ServiceReporter.cpp ${MG_CLI_DIR}/service/ServiceReporter.h
    ${MG_CLI_DIR}/service/JournalLog.cpp ${MG_CLI_DIR}/service/JournalLog.h
    ${MG_CLI_DIR}/service/Reopener.cpp ${MG_CLI_DIR}/service/Reopener.h)
target_link_libraries(mg_service PUBLIC Qt6::Core)

# Stop requests (signals, or console events on Windows) and loading the
# desktop module have one source per platform.
if(WIN32)
    set(MG_CLI_PLATFORM_SOURCES ${MG_CLI_DIR}/cli/SignalPipeWin.cpp)
    set(MG_LOADER_SOURCE ${MG_CLI_DIR}/DesktopLoaderWin.cpp)
else()
    set(MG_CLI_PLATFORM_SOURCES ${MG_CLI_DIR}/cli/SignalPipe.cpp
                                ${MG_CLI_DIR}/cli/ModuleFinder.cpp
                                ${MG_CLI_DIR}/cli/ModuleFinder.h)
    set(MG_LOADER_SOURCE ${MG_CLI_DIR}/DesktopLoader.cpp)
endif()
if(MG_WEB_PAGE)
    list(APPEND MG_CLI_PLATFORM_SOURCES ${MG_CLI_DIR}/cli/WebAccessServer.cpp
                                        ${MG_CLI_DIR}/cli/WebModule.h)
    set(MG_CLI_WEB mg_web_text)
else()
    list(APPEND MG_CLI_PLATFORM_SOURCES ${MG_CLI_DIR}/cli/WebAccessNone.cpp)
    set(MG_CLI_WEB mg_web)
endif()

# Command line and the modes without a window.
add_library(mg_cli STATIC
    ${MG_CLI_DIR}/cli/CommandLine.cpp ${MG_CLI_DIR}/cli/CommandLine.h
    ${MG_CLI_DIR}/cli/Headless.cpp ${MG_CLI_DIR}/cli/Headless.h
    ${MG_CLI_DIR}/cli/RecorderStatus.h
    ${MG_CLI_DIR}/cli/SignalPipe.h
    ${MG_CLI_DIR}/cli/WebAccess.cpp ${MG_CLI_DIR}/cli/WebAccess.h
    ${MG_CLI_PLATFORM_SOURCES})
target_link_libraries(mg_cli PUBLIC Qt6::Core mg_base mg_recording mg_library_core mg_settings
                                    mg_recorder_settings mg_audio mg_service
                                    ${MG_CLI_WEB} mg_i18n ${CMAKE_DL_LIBS})

# The web page, loaded only by runs that serve it (Qt Network and Qt
# HttpServer stay unloaded otherwise). It lies beside the program.
if(MG_WEB_PAGE)
    add_library(morrigalstane_web MODULE ${MG_CLI_DIR}/cli/WebModule.cpp
                                         ${MG_CLI_DIR}/cli/WebModule.h)
    target_link_libraries(morrigalstane_web PRIVATE mg_web)
    set_target_properties(morrigalstane_web PROPERTIES
        PREFIX "" OUTPUT_NAME morrigalstane-web
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    list(APPEND MG_APP_DEPENDS morrigalstane_web)
endif()

# Entry; runDesktop comes from the main window part (main.cmake).
list(APPEND MG_APP_SOURCES ${MG_CLI_DIR}/main.cpp ${MG_LOADER_SOURCE}
                           ${MG_CLI_DIR}/DesktopMain.h)
list(APPEND MG_APP_LIBS mg_cli mg_settings)
set_property(SOURCE ${MG_CLI_DIR}/main.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             MG_VERSION="${PROJECT_VERSION}")
