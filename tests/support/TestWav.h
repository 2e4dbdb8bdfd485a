#pragma once
// A one-channel 8 kHz 8-bit PCM WAV file for test fixtures.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

// The 44-byte header followed by `samples`.
inline QByteArray testWavBytes(const QByteArray& samples) {
    QByteArray h(44, '\0');
    auto put32 = [&h](int at, quint32 v) { qToLittleEndian(v, h.data() + at); };
    auto put16 = [&h](int at, quint16 v) { qToLittleEndian(v, h.data() + at); };
    h.replace(0, 4, "RIFF");
    put32(4, 36 + samples.size());
    h.replace(8, 8, "WAVEfmt ");
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 8000);
    put32(28, 8000);
    put16(32, 1);
    put16(34, 8);
    h.replace(36, 4, "data");
    put32(40, samples.size());
    return h + samples;
}

// Writes the file; false when it cannot be written.
inline bool writeTestWav(const QString& path, const QByteArray& samples) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(testWavBytes(samples)) == 44 + samples.size();
}
