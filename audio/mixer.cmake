# Mixer object, the microphone lookup and the mixer backends.
list(APPEND MG_AUDIO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MixerSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/sim/SimMixer.cpp)
