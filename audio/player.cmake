# Media player for the library's playback: the interface, the ALSA wave-out
# and a simulated player for deterministic tests.
list(APPEND MG_AUDIO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/platform/MediaPlayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/sim/SimPlayback.cpp)
