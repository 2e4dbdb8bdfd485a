# Mixer object and backends: simulated mixers, the ALSA element layout and
# real cards' element lists (cards/), then ALSA's mixer of a private
# PulseAudio server.
mg_add_test(mixer_sim_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mixer_settings_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/mixer_lookup_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/mixer_layout_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/mixer_cards_test.cpp
    LIBS mg_audio)
target_compile_definitions(mixer_sim_tests PRIVATE MG_CARDS_DIR="${CMAKE_CURRENT_LIST_DIR}/cards")
mg_add_test(mixer_alsa_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mixer_alsa_test.cpp
    LIBS mg_audio)
