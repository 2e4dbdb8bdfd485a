#include "app/main/SingleInstance.h"

#include <QLocalSocket>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

SingleInstance::SingleInstance(QString name) : name_(std::move(name)) {
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
        while (QLocalSocket* s = server_.nextPendingConnection()) {
            s->deleteLater();
            if (onKnock_) {
                onKnock_();
            }
        }
    });
}

SingleInstance::~SingleInstance() {
    server_.close();
}

QString SingleInstance::defaultName() {
#ifdef _WIN32
    // A named pipe, seen machine-wide: named after the signed-in user.
    wchar_t user[257] = {};
    DWORD size = 257;
    const QString who = GetUserNameW(user, &size) ? QString::fromWCharArray(user)
                                                  : qEnvironmentVariable("USERNAME");
    return QStringLiteral("Morrigalstane-%1").arg(who);
#else
    return QStringLiteral("Morrigalstane-%1").arg(getuid());
#endif
}

bool SingleInstance::anotherIsRunning() const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    const bool running = socket.waitForConnected(500);
    socket.abort();
    return running;
}

bool SingleInstance::claim() {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(name_)) {
        return true;
    }
    // Only reached when nobody answered: the socket file is a leftover.
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}
