#pragma once
// The library's text encoding (GB18030, the superset of the Chinese ANSI
// code page) to and from Unicode. One implementation per platform: Qt's
// codec where Qt has it (ICU), the system's code page on Windows.
#include <QByteArray>
#include <QString>

namespace gb18030 {

QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);

}  // namespace gb18030
