/*
 * Makes random hex secrets and compares them in a time set by their lengths only. Also reads
 * single cookies from a Cookie header and keeps a bounded list of sessions, each with its own
 * cookie id and anti-forgery value.
 */
#include "web/WebAuth.h"

#include <QList>
#include <QRandomGenerator>

namespace web {

QByteArray makeSecret(int bytes) {
    QByteArray raw(bytes, '\0');
    QRandomGenerator* random = QRandomGenerator::system();
    for (char& b : raw) {
        b = static_cast<char>(random->bounded(256));
    }
    // Hex doubles the length: 32 random bytes become 64 characters.
    return raw.toHex();
}

bool sameSecret(const QByteArray& a, const QByteArray& b) {
    // Empty texts never match, so an absent cookie or token cannot equal an empty stored value.
    if (a.size() != b.size() || a.isEmpty()) {
        return false;
    }
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

QByteArray cookieValue(const QByteArray& cookieHeader, const QByteArray& name) {
    for (const QByteArray& part : cookieHeader.split(';')) {
        const QByteArray item = part.trimmed();
        const qsizetype eq = item.indexOf('=');
        // eq > 0 skips items that have no name before "=", and the first item with a matching name
        // wins.
        if (eq > 0 && item.left(eq) == name) {
            return item.mid(eq + 1);
        }
    }
    return {};
}

bool Sessions::tokenMatches(const QByteArray& candidate) const {
    return sameSecret(candidate, token_);
}

const Sessions::Session& Sessions::open() {
    // Once 32 sessions are open, the oldest is dropped before a new one is added, and its cookie
    // stops matching in find.
    if (sessions_.size() >= kMaxSessions) {
        sessions_.pop_front();
    }
    sessions_.push_back(Session{makeSecret(), makeSecret()});
    return sessions_.back();
}

const Sessions::Session* Sessions::find(const QByteArray& id) const {
    // Every session is compared, so the time does not tell which one matched.
    const Session* found = nullptr;
    for (const Session& s : sessions_) {
        if (sameSecret(id, s.id)) {
            found = &s;
        }
    }
    return found;
}

}  // namespace web
