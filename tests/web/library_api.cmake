# The library as pages see it: sorted and filtered pages, find, the changes
# a page applies, and the level strips.
mg_add_test(web_library_api_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_api_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/WebFixture.h
            ${CMAKE_CURRENT_LIST_DIR}/RawHttp.h
    LIBS mg_web)
