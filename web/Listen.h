#pragma once
// "[ADDRESS:]PORT" as --web and the WebAddress/WebPort settings give it.
#include <QHostAddress>
#include <QString>

namespace web {

// False, leaving both untouched, when `text` is not [ADDRESS:]PORT.
bool parseListen(const QString& text, QHostAddress* address, quint16* port);

}  // namespace web
