# Settings, threshold, about and device dialogs, driven by object name.
find_package(Qt6 REQUIRED COMPONENTS Test)
mg_add_test(dialogs_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs_setup_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/dialogs_porog_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/dialogs_about_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/dialogs_devices_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/dialogs_sound_test.cpp
    LIBS mg_dialogs mg_audio Qt6::Test)
