# Capture engine: component and recorder over simulated devices, the
# simulated devices and WAV reader themselves, and real capture through ALSA.
mg_add_test(engine_component_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_component_test.cpp
    LIBS mg_audio)
mg_add_test(engine_recorder_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_recorder_test.cpp
    LIBS mg_audio)
mg_add_test(engine_sim_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_sim_test.cpp LIBS mg_audio)
mg_add_test(engine_soundfile_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_soundfile_test.cpp
    LIBS mg_audio PkgConfig::SNDFILE)
mg_add_test(engine_alsa_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_alsa_test.cpp LIBS mg_audio)
mg_add_test(engine_rate_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_rate_test.cpp LIBS mg_audio)
# Capture, playback and mixer on a private PipeWire session.
mg_add_test(engine_pipewire_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_pipewire_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/PipeWireServer.cpp
    LIBS mg_audio)
# Libraries loaded at their first use.
mg_add_test(engine_libraries_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_libraries_test.cpp
    LIBS mg_audio)
