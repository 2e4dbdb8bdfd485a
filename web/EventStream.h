#pragma once
// The pages' event streams (Server-Sent Events): who may open one, the
// library's changes told to each page as they apply to its view, and the
// recorder's live state with a heartbeat, the same bytes to every page.
#include <QByteArray>
#include <QPointer>
#include <memory>
#include <vector>

#include "web/LibraryFeed.h"
#include "web/LiveStatus.h"

namespace web {

class HttpSocket;

class EventStreams {
public:
    struct Limits {
        int total = 16;
        int perClient = 8;  // a client: one session, or the token
    };
    explicit EventStreams(Limits limits) : limits_(limits) {}

    // Room for one more stream of `client`.
    bool roomFor(const QByteArray& client);
    // A stream open on `socket`: it hears `revision` first, then the changes
    // of its view; the live state comes at the next tick.
    void add(HttpSocket* socket, QByteArray client, std::shared_ptr<ViewFeed> feed,
             uint64_t revision);
    // Each page hears the change as it applies to the rows it shows.
    void tellChange(const LibraryChange& change, const Library& library);
    // The live state when it changed (or a newcomer waits for it), else now
    // and then a comment line that keeps proxies from closing the stream.
    void tick(const LiveStatus& status);
    bool empty();

private:
    struct Stream {
        QPointer<HttpSocket> socket;
        QByteArray client;
        std::shared_ptr<ViewFeed> feed;  // the page's view, for its changes
    };
    void dropClosed();

    Limits limits_;
    std::vector<Stream> streams_;
    LiveStatus lastStatus_;
    bool statusDue_ = true;
    int quietTicks_ = 0;
};

}  // namespace web
