/*
 * Keeps one running program per user with a lock file and a local socket kept side by side in one
 * folder. The constructor fixes both paths and hooks up the server, and then claim() must be
 * called once. It makes the folder and takes the lock without waiting. On success it clears any
 * leftover socket and listens. If another process holds the lock, it connects to that process's
 * socket, and the running holder answers each connection by calling the knock callback.
 */
#include "app/main/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

SingleInstance::SingleInstance(QString folder)
    : folder_(std::move(folder)),
      lock_(QDir(folder_).filePath(QStringLiteral("morrigalstane.lock"))) {
    // A running program may hold the lock for weeks: only a dead holder
    // makes it stale, never its age.
    lock_.setStaleLockTime(0);
    // Each connection is a knock and carries no data; the callback runs once per pending
    // connection, so two quick later starts call it twice.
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

QString SingleInstance::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::socketPath() const {
    return QDir(folder_).filePath(QStringLiteral("morrigalstane.socket"));
}

void SingleInstance::knock() const {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    // The result is ignored: after at most 500 ms the socket is aborted whether or not it
    // connected.
    socket.waitForConnected(500);
    socket.abort();
}

SingleInstance::Claim SingleInstance::claim() {
    if (folder_.isEmpty() || !QDir().mkpath(folder_)) {
        error_ = QCoreApplication::translate("SingleInstance", "没有运行时文件夹");
        return Claim::Failed;
    }
    if (!lock_.tryLock(0)) {
        // Only LockFailedError means a live holder; any other lock error, such as an unwritable
        // folder, ends as Failed.
        if (lock_.error() == QLockFile::LockFailedError) {
            knock();
            return Claim::AnotherRuns;
        }
        error_ = QCoreApplication::translate("SingleInstance", "无法创建 %1").arg(lock_.fileName());
        return Claim::Failed;
    }
    // Holding the lock, any socket here is a crashed instance's leftover.
    QLocalServer::removeServer(socketPath());
    // Limits connections to the same user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socketPath())) {
        error_ = server_.errorString();
        return Claim::Failed;
    }
    return Claim::Claimed;
}
