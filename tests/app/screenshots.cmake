# Pictures of every window for the README: `cmake --build <dir> --target
# screenshots` renders them offscreen into docs/screenshots. The ctest case
# renders into the build tree and fails when a window cannot be shown.
add_executable(mg_screenshots ${CMAKE_CURRENT_LIST_DIR}/screenshots.cpp)
target_link_libraries(mg_screenshots PRIVATE mg_main)

set(MG_SCREENSHOT_ENV QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8
    QT_SCALE_FACTOR=1 QT_FONT_DPI=96)
add_custom_target(screenshots
    COMMAND ${CMAKE_COMMAND} -E env ${MG_SCREENSHOT_ENV}
            $<TARGET_FILE:mg_screenshots> ${CMAKE_SOURCE_DIR}/docs/screenshots
    COMMENT "Rendering the windows into docs/screenshots"
    VERBATIM)
add_dependencies(screenshots mg_screenshots)

add_test(NAME app_screenshots
         COMMAND mg_screenshots ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
set_tests_properties(app_screenshots PROPERTIES ENVIRONMENT "${MG_SCREENSHOT_ENV}")
