# Audio component, recorder and player, and the wave-in backends.
list(APPEND MG_AUDIO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Audio.h
    ${CMAKE_CURRENT_LIST_DIR}/Audio.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeviceNames.h
    ${CMAKE_CURRENT_LIST_DIR}/DeviceNames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/SampleFormat.h
    ${CMAKE_CURRENT_LIST_DIR}/SoundEncoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OggOpusEncoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/WaveApi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/sim/SimWave.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/sim/SoundFileSource.cpp)
