# The page in Debian's chromium, headless, driven over the DevTools protocol.
mg_add_test(web_browser_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/browser_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/Chromium.cpp
            ${CMAKE_CURRENT_LIST_DIR}/Chromium.h
            ${CMAKE_CURRENT_LIST_DIR}/WebFixture.h
    LIBS mg_web)
# The page on a full and an empty library, both languages, desktop and phone
# sizes, with axe-core (tests/web/axe, installed by scripts/setup.sh).
mg_add_test(web_page_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/Chromium.cpp
            ${CMAKE_CURRENT_LIST_DIR}/Chromium.h
            ${CMAKE_CURRENT_LIST_DIR}/WebFixture.h
    LIBS mg_web)
target_compile_definitions(web_page_tests PRIVATE
    MG_AXE_SCRIPT="${CMAKE_SOURCE_DIR}/tests/web/axe/node_modules/axe-core/axe.min.js")
