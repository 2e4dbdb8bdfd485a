# The web server over real sockets on 127.0.0.1: access, paths, ranges,
# changes, limits, events and concurrent use while recordings are added.
mg_add_test(web_server_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/volumes_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/server_files_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/WebFixture.h
            ${CMAKE_CURRENT_LIST_DIR}/RawHttp.h
    LIBS mg_web)

# /metrics and /api/health texts, checked with promtool (package prometheus).
mg_add_test(web_metrics_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/metrics_test.cpp
    LIBS mg_web mg_recording)
