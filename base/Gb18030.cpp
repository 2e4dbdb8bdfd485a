#include "base/Gb18030.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace gb18030 {

// Making a converter opens ICU's tables: one of each per thread, its state
// cleared before each whole text.
QByteArray encode(const QString& text) {
    thread_local QStringEncoder encoder("GB18030");
    encoder.resetState();
    return encoder.encode(text);
}

QString decode(const QByteArray& bytes) {
    thread_local QStringDecoder decoder("GB18030");
    decoder.resetState();
    return decoder.decode(bytes);
}

}  // namespace gb18030
