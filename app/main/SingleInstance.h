#pragma once
// One running program per user: a local server named after the user, opened
// once the main window's caption reads "Morrigalstane".
#include <QLocalServer>
#include <QString>
#include <functional>

class SingleInstance {
public:
    explicit SingleInstance(QString name = defaultName());
    ~SingleInstance();

    // True when another instance already listens under the name.
    bool anotherIsRunning() const;
    // Starts listening; a stale name left by a crashed instance is reclaimed.
    bool claim();
    // Called when a later start knocks (the running window comes forward).
    void setOnKnock(std::function<void()> f) { onKnock_ = std::move(f); }

    static QString defaultName();

private:
    QString name_;
    QLocalServer server_;
    std::function<void()> onKnock_;
};
