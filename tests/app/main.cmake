# The main window over simulated devices.
mg_add_test(app_main_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
    LIBS mg_main)

# Running as a service: notifications, watchdog, journal marks, reopening.
mg_add_test(app_service_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/service_test.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/NotifySocket.h
    LIBS mg_service)
