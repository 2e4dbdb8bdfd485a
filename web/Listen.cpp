#include "web/Listen.h"

namespace web {

bool parseListen(const QString& text, QHostAddress* address, quint16* port) {
    QString host = QStringLiteral("127.0.0.1");
    QString portText = text.trimmed();
    const qsizetype colon = portText.lastIndexOf(u':');
    if (colon >= 0) {
        host = portText.left(colon);
        portText = portText.mid(colon + 1);
        if (host.startsWith(u'[') && host.endsWith(u']')) {
            host = host.mid(1, host.size() - 2);
        }
    }
    bool ok = false;
    const uint n = portText.toUInt(&ok);
    QHostAddress a;
    if (!ok || n > 65535 || !a.setAddress(host)) {
        return false;
    }
    *address = a;
    *port = static_cast<quint16>(n);
    return true;
}

}  // namespace web
