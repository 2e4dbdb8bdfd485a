# Pictures of every window for the README, in Chinese and in English:
# `cmake --build <dir> --target screenshots` renders them offscreen into
# docs/screenshots and docs/screenshots/en. The ctest cases render into the
# build tree and fail when a window cannot be shown or a text does not fit
# its control.
add_executable(mg_screenshots ${CMAKE_CURRENT_LIST_DIR}/screenshots.cpp)
# GoogleTest for the shared main-window rig's checks.
target_link_libraries(mg_screenshots PRIVATE mg_main mg_i18n GTest::gtest)

set(MG_SCREENSHOT_ENV QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8
    QT_SCALE_FACTOR=1 QT_FONT_DPI=96)
add_custom_target(screenshots
    COMMAND ${CMAKE_COMMAND} -E env ${MG_SCREENSHOT_ENV}
            $<TARGET_FILE:mg_screenshots> ${CMAKE_SOURCE_DIR}/docs/screenshots zh_CN
    COMMAND ${CMAKE_COMMAND} -E env ${MG_SCREENSHOT_ENV}
            $<TARGET_FILE:mg_screenshots> ${CMAKE_SOURCE_DIR}/docs/screenshots/en en
    COMMENT "Rendering the windows into docs/screenshots"
    VERBATIM)
add_dependencies(screenshots mg_screenshots)

foreach(language zh_CN en)
    add_test(NAME app_screenshots_${language}
             COMMAND mg_screenshots ${CMAKE_CURRENT_BINARY_DIR}/screenshots/${language}
                     ${language})
    set_tests_properties(app_screenshots_${language} PROPERTIES
                         ENVIRONMENT "${MG_SCREENSHOT_ENV}")
endforeach()
