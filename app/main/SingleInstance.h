#pragma once
// One running desktop program per user, whatever its records folder: a lock
// file held for the program's life and a local server beside it, in the
// user's runtime folder (XDG_RUNTIME_DIR), which only the user can enter.
#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <functional>

class SingleInstance {
public:
    explicit SingleInstance(QString folder = defaultFolder());
    ~SingleInstance();

    enum class Claim {
        Claimed,      // this is the one instance
        AnotherRuns,  // another holds the lock; it has been asked to come forward
        Failed,       // no lock or server could be made (the program runs anyway)
    };
    // Takes the lock, then listens. A socket left by a crashed instance is
    // replaced; a live instance's socket is never touched.
    Claim claim();
    // Called when a later start knocks (the running window comes forward).
    void setOnKnock(std::function<void()> f) { onKnock_ = std::move(f); }

    QString socketPath() const;
    QString errorText() const { return error_; }
    static QString defaultFolder();

private:
    void knock() const;

    QString folder_;
    QLockFile lock_;
    QLocalServer server_;
    QString error_;
    std::function<void()> onKnock_;
};
