# Display widgets and the main window form.
find_package(Qt6 REQUIRED COMPONENTS Test)

mg_add_test(display_widgets_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_widgets_test.cpp
    LIBS mg_display Qt6::Test)

# Includes ui_TfmMain.h, so AUTOUIC compiles resources/TfmMain.ui for it.
mg_add_test(display_layout_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_layout_test.cpp
    LIBS mg_display)
