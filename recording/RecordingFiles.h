#pragma once
// Recording files: names made from the start date and time, the 44-byte WAV
// header, and writing a whole recording in one pass.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

#include "audio/platform/SampleFormat.h"

// Returns a whole number from 0 to bound - 1.
using RandomSource = std::function<int(int bound)>;
RandomSource systemRandom();

// Digits of the date text, "-", digits of the time text (each text cut to 10
// characters first), then the suffix (".wav" unless another format is
// written). When that file exists in `folder`, a random letter a..y goes
// before the suffix; when that one exists too, another free name is chosen,
// so no recording is ever replaced.
QString MakeRecordFileName(const QString& date, const QString& time, const QString& folder,
                           const RandomSource& random,
                           const QString& suffix = QStringLiteral(".wav"));

// The name a recording started at `date` and `time` gets when it is free.
QString plainRecordFileName(const QString& date, const QString& time,
                            const QString& suffix = QStringLiteral(".wav"));

// ".wav", ".flac", ... of a recording's name (".wav" when it has none).
QString recordSuffix(const QString& fileName);

// Canonical header of a one-channel PCM file of n sample bytes (8000 Hz,
// 8-bit unless `sound` says otherwise).
QByteArray wavHeader(uint32_t n, const SampleFormat& sound = {});

// Largest sample count a WAV header can describe (its sizes are 32-bit).
constexpr uint32_t kMaxWavSamples = 0xffffffffu - 36;

// Gives the file `from` the name `fileName` in `folder`, never over an
// existing file: while the name is taken another
// free one is made from `date` and `time` and `fileName` is updated. False
// with a reason when the file cannot be renamed. `beforeEach`, when given,
// is called with each name before the rename tries it (false stops, with
// the reason it put in `error`).
using NameCheck = std::function<bool(const QString& fileName, QString* error)>;
bool renameToFreeName(const QByteArray& from, const QString& folder, QString& fileName,
                      const QString& date, const QString& time, const RandomSource& random,
                      QString* error = nullptr, const NameCheck& beforeEach = {});

// Writes header + samples as a new file in `folder`, flushed to the disk
// unless `syncToDisk` is false. If `fileName` is taken another free name is
// made from `date` and `time` and `fileName` is updated.
// Returns false with a reason (and leaves no file) when the file cannot be
// written.
bool writeRecordingFile(const QString& folder, QString& fileName, const QString& date,
                        const QString& time, const QByteArray& samples, const RandomSource& random,
                        QString* error = nullptr, bool syncToDisk = true,
                        const SampleFormat& sound = {});

// The same for a whole file already made (an encoded recording).
bool writeEncodedFile(const QString& folder, QString& fileName, const QString& date,
                      const QString& time, const QByteArray& file, const RandomSource& random,
                      QString* error = nullptr, bool syncToDisk = true);
