# Mixer object and backends: simulated mixers and the ALSA element layout,
# then ALSA's mixer of a private PulseAudio server.
mg_add_test(mixer_sim_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mixer_settings_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/mixer_lookup_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/mixer_layout_test.cpp
    LIBS mg_audio)
mg_add_test(mixer_alsa_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mixer_alsa_test.cpp
    LIBS mg_audio)
