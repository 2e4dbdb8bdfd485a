#pragma once
// Access to the web page: the token of the settings, the sessions opened
// with it (a cookie), and each session's anti-forgery value for changes.
#include <QByteArray>
#include <deque>

namespace web {

// `bytes` random bytes from the system's generator, as hex.
QByteArray makeSecret(int bytes = 32);

// Equal texts; the time taken depends on the lengths only, never on where
// the texts differ.
bool sameSecret(const QByteArray& a, const QByteArray& b);

// The value of cookie `name` in a Cookie header, or empty.
QByteArray cookieValue(const QByteArray& cookieHeader, const QByteArray& name);

class Sessions {
public:
    static constexpr int kMaxSessions = 32;  // the oldest goes first

    struct Session {
        QByteArray id;    // the cookie
        QByteArray csrf;  // sent back with every change
    };

    explicit Sessions(QByteArray token) : token_(std::move(token)) {}

    bool tokenMatches(const QByteArray& candidate) const;
    const Session& open();
    // The session with cookie `id`, or null.
    const Session* find(const QByteArray& id) const;
    int count() const { return static_cast<int>(sessions_.size()); }

private:
    QByteArray token_;
    std::deque<Session> sessions_;
};

}  // namespace web
