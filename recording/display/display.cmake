# Display widgets of the main window (LCD time label, image button, sweep
# chart); the look and the level bar they sit beside come from ui/.
set(MG_DISPLAY_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(mg_display STATIC
    ${MG_DISPLAY_DIR}/TLCDLabel.h
    ${MG_DISPLAY_DIR}/TLCDLabel.cpp
    ${MG_DISPLAY_DIR}/TImgBtn.h
    ${MG_DISPLAY_DIR}/TImgBtn.cpp
    ${MG_DISPLAY_DIR}/TChart.h
    ${MG_DISPLAY_DIR}/TChart.cpp
)
target_link_libraries(mg_display PUBLIC Qt6::Widgets mg_ui)
