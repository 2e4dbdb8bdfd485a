#pragma once
// "[ADDRESS:]PORT" as --web and the WebAddress/WebPort settings give it,
// checked without Qt Network: the command line judges it as the page will,
// without loading the page's libraries.
#include <QString>

namespace web {

// False, leaving both untouched, when `text` has no port from 0 to 65535 or
// an address Qt would not take; the address without its brackets
// ("127.0.0.1" when none is given).
bool splitListen(const QString& text, QString* host, quint16* port);

}  // namespace web
