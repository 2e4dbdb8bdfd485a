# The page in Debian's chromium, headless, driven over the DevTools protocol.
mg_add_test(web_browser_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/browser_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/Chromium.cpp
            ${CMAKE_CURRENT_LIST_DIR}/Chromium.h
            ${CMAKE_CURRENT_LIST_DIR}/WebFixture.h
    LIBS mg_web)
