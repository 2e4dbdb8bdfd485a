#pragma once
// Kept recordings go into the library, which is saved after every finished
// recording. A library that cannot be saved is reported, never thrown.
#include <functional>

#include "library/Library.h"
#include "recording/RecordingView.h"

class LibrarySink : public RecordingSink {
public:
    explicit LibrarySink(Library& library) : library_(library) {}

    // Called after an entry is added (for a line of output, a counter).
    std::function<void(const LibraryEntry&)> onKept;
    // Called with the reason when the library file cannot be written.
    std::function<void(const QString&)> onSaveFailed;

    void AddEntry(const QString& fileName, const QString& date, const QString& time,
                  const QString& length, int channel) override {
        if (library_.AddKeptRecording(fileName, date, time, length, channel) && onKept) {
            onKept(library_.entries().back());
        }
    }

    void SaveDatabase() override {
        QString error;
        if (!library_.SaveDatabase(&error) && onSaveFailed) {
            onSaveFailed(error);
        }
    }

private:
    Library& library_;
};
