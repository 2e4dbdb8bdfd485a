# Windows multimedia API (winmm): wave-in, mixer and wave-out.
list(APPEND MG_AUDIO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/WinmmText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WinmmWave.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WinmmMixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WinmmPlayback.cpp)
list(APPEND MG_AUDIO_PLATFORM_LIBS winmm)
