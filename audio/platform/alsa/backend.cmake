# ALSA: wave-in, the simple mixer and wave-out.
list(APPEND MG_AUDIO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AlsaMessages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AlsaMessages.h
    ${CMAKE_CURRENT_LIST_DIR}/AlsaWave.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AlsaLines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AlsaMixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AlsaMixerDevice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AlsaPlayback.cpp)
list(APPEND MG_AUDIO_PLATFORM_LIBS ALSA::ALSA)
