/*
 * Checks the text with splitListen, then turns the host into a QHostAddress, writing both outputs
 * only when both steps succeed.
 */
#include "web/Listen.h"

#include "web/ListenText.h"

namespace web {

bool parseListen(const QString& text, QHostAddress* address, quint16* port) {
    QString host;
    quint16 n = 0;
    QHostAddress a;
    if (!splitListen(text, &host, &n) || !a.setAddress(host)) {
        return false;
    }
    *address = a;
    *port = n;
    return true;
}

}  // namespace web
