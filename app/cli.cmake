# Program entry, command line, headless modes and the settings store.
set(MG_CLI_DIR ${CMAKE_CURRENT_LIST_DIR})

# The eighteen stored values (QtCore only).
add_library(mg_settings STATIC ${MG_CLI_DIR}/settings/SettingsStore.cpp
                               ${MG_CLI_DIR}/settings/SettingsStore.h)
target_link_libraries(mg_settings PUBLIC Qt6::Core)

# Stop requests (signals, or console events on Windows), flushing a folder and
# loading the desktop module have one source per platform.
if(WIN32)
    set(MG_CLI_PLATFORM_SOURCES ${MG_CLI_DIR}/cli/SignalPipeWin.cpp
                                ${MG_CLI_DIR}/cli/FolderSyncWin.cpp)
    set(MG_LOADER_SOURCE ${MG_CLI_DIR}/DesktopLoaderWin.cpp)
else()
    set(MG_CLI_PLATFORM_SOURCES ${MG_CLI_DIR}/cli/SignalPipe.cpp
                                ${MG_CLI_DIR}/cli/FolderSync.cpp)
    set(MG_LOADER_SOURCE ${MG_CLI_DIR}/DesktopLoader.cpp)
endif()
if(MG_WEB_PAGE)
    list(APPEND MG_CLI_PLATFORM_SOURCES ${MG_CLI_DIR}/cli/WebAccessServer.cpp)
else()
    list(APPEND MG_CLI_PLATFORM_SOURCES ${MG_CLI_DIR}/cli/WebAccessNone.cpp)
endif()

# Command line and the modes without a window.
add_library(mg_cli STATIC
    ${MG_CLI_DIR}/cli/CommandLine.cpp ${MG_CLI_DIR}/cli/CommandLine.h
    ${MG_CLI_DIR}/cli/Headless.cpp ${MG_CLI_DIR}/cli/Headless.h
    ${MG_CLI_DIR}/cli/SignalPipe.h ${MG_CLI_DIR}/cli/FolderSync.h
    ${MG_CLI_DIR}/cli/WebAccess.cpp ${MG_CLI_DIR}/cli/WebAccess.h
    ${MG_CLI_PLATFORM_SOURCES})
target_link_libraries(mg_cli PUBLIC Qt6::Core mg_recording mg_library_core mg_settings mg_audio
                                    mg_web mg_i18n)

# Entry; runDesktop comes from the main window part (main.cmake).
list(APPEND MG_APP_SOURCES ${MG_CLI_DIR}/main.cpp ${MG_LOADER_SOURCE}
                           ${MG_CLI_DIR}/DesktopMain.h)
list(APPEND MG_APP_LIBS mg_cli mg_settings)
set_property(SOURCE ${MG_CLI_DIR}/main.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             MG_VERSION="${PROJECT_VERSION}")
