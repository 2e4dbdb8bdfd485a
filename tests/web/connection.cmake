# The web server's connections: requests read strictly, limits, time-outs,
# pipelining, HEAD, Connection: close, event streams per client, clients
# that stop reading.
mg_add_test(web_connection_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/connection_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/http_request_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/WebFixture.h
            ${CMAKE_CURRENT_LIST_DIR}/RawHttp.h
    LIBS mg_web)
