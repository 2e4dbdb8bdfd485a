#pragma once
// The page with its style sheet and script written into it, so that it
// shows without waiting for two more answers, and the Content-Security-
// Policy that admits exactly those two by their hashes.
#include <QByteArray>

namespace web {

// What every page and file of the server is allowed to load.
extern const char kPagePolicy[];

struct InlinedPage {
    QByteArray html;
    QByteArray policy;
};

// `html` with its `<link rel="stylesheet" href="style.css">` and
// `<script id="app" src="app.js"></script>` replaced by the texts themselves; either
// stays a link when it is missing from `html` or its text could end its
// element early.
InlinedPage inlinePage(const QByteArray& html, const QByteArray& style, const QByteArray& script);

}  // namespace web
