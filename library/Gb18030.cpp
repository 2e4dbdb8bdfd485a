/*
 * Converts between QString and GB18030 bytes, building a new Qt encoder or decoder for each call.
 */
#include "library/Gb18030.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace gb18030 {

QByteArray encode(const QString& text) {
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QString decode(const QByteArray& bytes) {
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

}  // namespace gb18030
