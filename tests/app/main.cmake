# The main window over simulated devices.
mg_add_test(app_main_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
    LIBS mg_main)
