/*
 * Splits "[ADDRESS:]PORT" into a host and a port, and judges the address as Qt's parser would:
 * with QHostAddress on Windows, and with inet_aton or inet_pton elsewhere.
 */
#include "web/ListenText.h"

#include <algorithm>

#ifdef _WIN32
#include <QHostAddress>  // the Windows build links Qt Network anyway
#else
#include <arpa/inet.h>
#endif

namespace web {
namespace {

// Whether Qt's address parser would take `host` (trimmed): IPv4 in the forms
// inet_aton knows ("1.2.3", "0x7f.1"), IPv6 with an optional "%scope".
bool isAddress(const QString& host) {
#ifdef _WIN32
    return QHostAddress().setAddress(host);
#else
    const QString trimmed = host.trimmed();
    QByteArray text = trimmed.toLatin1();
    // Characters outside Latin-1 do not survive toLatin1, so the round-trip comparison rejects
    // them, and the space check rejects inner blanks.
    if (text.isEmpty() || QString::fromLatin1(text) != trimmed ||
        std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isSpace(); })) {
        return false;
    }
    // A host with no colon is taken as IPv4, and inet_aton also accepts short and hex forms.
    if (!text.contains(':')) {
        in_addr v4;
        return ::inet_aton(text.constData(), &v4) != 0;
    }
    // The "%scope" suffix is cut off before inet_pton, because inet_pton does not accept it.
    if (const qsizetype scope = text.indexOf('%'); scope >= 0) {
        text.truncate(scope);
    }
    in6_addr v6;
    return ::inet_pton(AF_INET6, text.constData(), &v6) == 1;
#endif
}

}  // namespace

bool splitListen(const QString& text, QString* host, quint16* port) {
    QString address = QStringLiteral("127.0.0.1");
    QString portText = text.trimmed();
    // The split is at the last colon, so "::1:8080" gives host "::1" and port 8080. Text with no
    // colon is all port, and the host stays 127.0.0.1.
    const qsizetype colon = portText.lastIndexOf(u':');
    if (colon >= 0) {
        address = portText.left(colon);
        portText = portText.mid(colon + 1);
        if (address.startsWith(u'[') && address.endsWith(u']')) {
            address = address.mid(1, address.size() - 2);
        }
    }
    bool ok = false;
    // toUInt fails on an empty text, so "host:" with no port is rejected.
    const uint n = portText.toUInt(&ok);
    if (!ok || n > 65535 || !isAddress(address)) {
        return false;
    }
    *host = address;
    *port = static_cast<quint16>(n);
    return true;
}

}  // namespace web
