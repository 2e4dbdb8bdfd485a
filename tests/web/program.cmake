# The built program serving its page while it records (private PulseAudio).
mg_add_test(web_program_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/monitoring_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RawHttp.h
    LIBS mg_library_core)
target_compile_definitions(web_program_tests PRIVATE MG_PROGRAM="$<TARGET_FILE:morrigalstane>")
add_dependencies(web_program_tests morrigalstane)
