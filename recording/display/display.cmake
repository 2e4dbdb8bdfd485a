# Display widgets of the main window (level bar, LCD time label, image
# button, sweep chart), the program's look, and its pictures.
set(MG_DISPLAY_DIR ${CMAKE_CURRENT_LIST_DIR})
set(MG_RESOURCES_DIR ${CMAKE_SOURCE_DIR}/resources)

add_library(mg_display STATIC
    ${MG_DISPLAY_DIR}/ProgramLook.h
    ${MG_DISPLAY_DIR}/ProgramLook.cpp
    ${MG_DISPLAY_DIR}/TIgoIndicator.h
    ${MG_DISPLAY_DIR}/TIgoIndicator.cpp
    ${MG_DISPLAY_DIR}/TLCDLabel.h
    ${MG_DISPLAY_DIR}/TLCDLabel.cpp
    ${MG_DISPLAY_DIR}/TImgBtn.h
    ${MG_DISPLAY_DIR}/TImgBtn.cpp
    ${MG_DISPLAY_DIR}/TChart.h
    ${MG_DISPLAY_DIR}/TChart.cpp
    ${MG_RESOURCES_DIR}/pictures.qrc
)
target_link_libraries(mg_display PUBLIC Qt6::Widgets)

# Redraws resources/images/*.png and resources/pictures.qrc. Not part of the
# normal build: the pictures are committed.
add_executable(mg_draw_pictures EXCLUDE_FROM_ALL ${MG_RESOURCES_DIR}/tools/draw_pictures.cpp)
target_link_libraries(mg_draw_pictures PRIVATE Qt6::Gui)
