# Voice-activated recording core: plain C++ over a clock, date/time texts, a
# view and a sink, so it runs the same in the window, headless and in tests.
set(MG_RECORDING_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(mg_recording STATIC
    ${MG_RECORDING_DIR}/ChannelController.cpp ${MG_RECORDING_DIR}/ChannelController.h
    ${MG_RECORDING_DIR}/Clock.cpp ${MG_RECORDING_DIR}/Clock.h
    ${MG_RECORDING_DIR}/DateTimeText.cpp ${MG_RECORDING_DIR}/DateTimeText.h
    ${MG_RECORDING_DIR}/LibrarySink.h
    ${MG_RECORDING_DIR}/RecorderCounters.h
    ${MG_RECORDING_DIR}/RecordingCommand.cpp ${MG_RECORDING_DIR}/RecordingCommand.h
    ${MG_RECORDING_DIR}/RecordingEncoder.cpp ${MG_RECORDING_DIR}/RecordingEncoder.h
    ${MG_RECORDING_DIR}/RecordingFiles.cpp ${MG_RECORDING_DIR}/RecordingFiles.h
    ${MG_RECORDING_DIR}/RecordingFormat.cpp ${MG_RECORDING_DIR}/RecordingFormat.h
    ${MG_RECORDING_DIR}/RecordingJournal.cpp ${MG_RECORDING_DIR}/RecordingJournal.h
    ${MG_RECORDING_DIR}/RecordingView.h
    ${MG_RECORDING_DIR}/RecordsFolder.cpp ${MG_RECORDING_DIR}/RecordsFolder.h
    ${MG_RECORDING_DIR}/SampleRing.h
    ${MG_RECORDING_DIR}/Thresholds.h
    ${MG_RECORDING_DIR}/WriteHealth.cpp ${MG_RECORDING_DIR}/WriteHealth.h)
# Recording files build on the library file (entries, whole-file writes).
target_link_libraries(mg_recording PUBLIC Qt6::Core mg_audio mg_library_core)
