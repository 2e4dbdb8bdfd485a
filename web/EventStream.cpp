/*
 * Keeps the open Server-Sent Event connections as a list of guarded sockets, each with its client
 * key and optional view feed. Each entry point that walks or counts the list first drops streams
 * whose socket has gone, so only live sockets are counted or written to. Library changes are
 * tailored to each stream's feed. tick builds one status-or-heartbeat payload and sends the same
 * bytes to all streams, cutting off any reader whose unsent backlog exceeds the limit.
 */
#include "web/EventStream.h"

#include <QJsonArray>
#include <algorithm>

#include "web/HttpReply.h"
#include "web/HttpSocket.h"

namespace web {
namespace {

// A reader that falls this far behind is dropped rather than buffered for.
constexpr qint64 kStreamBacklog = 256 * 1024;
// The number of ticks without a status event before a heartbeat comment is sent; the time this
// takes depends on how often the caller ticks.
constexpr int kHeartbeatTicks = 40;

QByteArray event(const char* name, const QJsonObject& data) {
    return QByteArray("event: ") + name + "\ndata: " + jsonBytes(data) + "\n\n";
}

QByteArray statusEvent(const LiveStatus& s) {
    QJsonArray channels;
    for (int i = 0; i < 2; ++i) {
        channels.append(QJsonObject{{"level", static_cast<int>(s.level[i])},
                                    {"recording", s.recording[i]},
                                    {"elapsed", s.elapsed[i]}});
    }
    return event("status", {{"stereo", s.stereo}, {"channels", channels}});
}

}  // namespace

void EventStreams::dropClosed() {
    // A QPointer becomes null once its socket is destroyed.
    std::erase_if(streams_, [](const Stream& s) { return !s.socket; });
}

bool EventStreams::empty() {
    dropClosed();
    return streams_.empty();
}

bool EventStreams::roomFor(const QByteArray& client) {
    dropClosed();
    const auto ofClient = std::count_if(streams_.begin(), streams_.end(),
                                        [&client](const Stream& s) { return s.client == client; });
    // Both limits must hold: with the defaults, a ninth stream of one client is refused even while
    // the total is below 16.
    return static_cast<int>(streams_.size()) < limits_.total && ofClient < limits_.perClient;
}

void EventStreams::add(HttpSocket* socket, QByteArray client, std::shared_ptr<ViewFeed> feed,
                       uint64_t revision) {
    socket->push(event("library", {{"revision", QString::number(revision)}}));
    streams_.push_back({socket, std::move(client), std::move(feed)});
    // This forces the next tick to send the status even if it equals the last one sent.
    statusDue_ = true;
}

void EventStreams::tellChange(const LibraryChange& change, const Library& library) {
    dropClosed();
    for (const Stream& stream : streams_) {
        const QJsonObject data = stream.feed
                                     ? stream.feed->update(change, library)
                                     : QJsonObject{{"revision", QString::number(change.to)}};
        stream.socket->push(event("library", data));
    }
}

void EventStreams::tick(const LiveStatus& status) {
    if (empty()) {
        return;
    }
    QByteArray events;
    if (!(status == lastStatus_) || statusDue_) {
        lastStatus_ = status;
        statusDue_ = false;
        events = statusEvent(status);
    }
    // Quiet ticks are counted only when there is no status to send, and are reset below whenever
    // anything goes out.
    if (events.isEmpty() && ++quietTicks_ >= kHeartbeatTicks) {
        events = ": still here\n\n";
    }
    if (events.isEmpty()) {
        return;
    }
    quietTicks_ = 0;
    for (const Stream& stream : streams_) {
        // The backlog is checked before pushing, so a slow reader is cut off instead of being
        // buffered beyond 256 KiB.
        if (stream.socket->pendingBytes() > kStreamBacklog) {
            stream.socket->abort();
            continue;
        }
        stream.socket->push(events);
    }
}

}  // namespace web
