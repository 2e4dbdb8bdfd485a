# End-to-end tests: the built program on a real X server (Xvfb, a window
# manager, a notification area), a real PulseAudio server with a null sink,
# spoken phrases from espeak-ng, and faults made for real (killed processes,
# a full file system, a vanished sound server, damaged library files).
set(MG_E2E_SUPPORT
    ${CMAKE_CURRENT_LIST_DIR}/E2eSession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/E2eFiles.cpp)

# Loads a library and saves it again and again, for the kill test.
add_executable(e2e_library_saver ${CMAKE_CURRENT_LIST_DIR}/library_saver.cpp)
target_link_libraries(e2e_library_saver PRIVATE mg_library_core)

function(mg_add_e2e_test NAME)
    mg_add_test(${NAME} SOURCES ${ARGN} ${MG_E2E_SUPPORT} LIBS Qt6::Core)
    target_compile_definitions(${NAME} PRIVATE
        MG_PROGRAM="$<TARGET_FILE:morrigalstane>"
        MG_LIBRARY_SAVER="$<TARGET_FILE:e2e_library_saver>"
        MG_E2E_SHOTS="${CMAKE_BINARY_DIR}/e2e-screenshots")
    add_dependencies(${NAME} morrigalstane e2e_library_saver)
endfunction()

mg_add_e2e_test(e2e_desktop_tests ${CMAKE_CURRENT_LIST_DIR}/desktop_e2e_test.cpp)
mg_add_e2e_test(e2e_headless_tests ${CMAKE_CURRENT_LIST_DIR}/headless_e2e_test.cpp)
mg_add_e2e_test(e2e_fault_library_tests ${CMAKE_CURRENT_LIST_DIR}/faults_library_test.cpp)
mg_add_e2e_test(e2e_fault_capture_tests ${CMAKE_CURRENT_LIST_DIR}/faults_capture_test.cpp)
mg_add_e2e_test(e2e_language_tests ${CMAKE_CURRENT_LIST_DIR}/language_e2e_test.cpp)
target_compile_definitions(e2e_language_tests PRIVATE MG_TS_FILE="${MG_TS_FILE}")
mg_add_e2e_test(e2e_windows_tests ${CMAKE_CURRENT_LIST_DIR}/windows_e2e_test.cpp)
mg_add_e2e_test(e2e_desktop_web_tests ${CMAKE_CURRENT_LIST_DIR}/desktop_web_e2e_test.cpp)
target_link_libraries(e2e_desktop_web_tests PRIVATE mg_library_core Qt6::Network)
