#include "web/PageInline.h"

#include <QCryptographicHash>

namespace web {

const char kPagePolicy[] =
    "default-src 'self'; img-src 'self' data:; media-src 'self'; frame-ancestors 'none'; "
    "form-action 'none'";

namespace {

constexpr char kStyleLink[] = "<link rel=\"stylesheet\" href=\"style.css\">";
constexpr char kScriptLink[] = "<script id=\"app\" src=\"app.js\"></script>";

// Replaces `link` by `open`, the text and the tag's end; the text's hash for
// the policy, or nothing when it stays a link.
QByteArray writeIn(QByteArray* html, const char* link, const char* open, const char* tag,
                   const QByteArray& text) {
    // "</" could close the element (and "<!--" open a comment in a script).
    if (!html->contains(link) || text.contains("</") || text.contains("<!--")) {
        return {};
    }
    html->replace(link, open + text + "</" + tag + '>');
    return "'sha256-" + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toBase64() +
           '\'';
}

}  // namespace

InlinedPage inlinePage(const QByteArray& html, const QByteArray& style, const QByteArray& script) {
    InlinedPage page{html, kPagePolicy};
    const QByteArray styleHash = writeIn(&page.html, kStyleLink, "<style>", "style", style);
    const QByteArray scriptHash =
        writeIn(&page.html, kScriptLink, "<script id=\"app\">", "script", script);
    if (!scriptHash.isEmpty()) {
        page.policy += "; script-src 'self' " + scriptHash;
    }
    if (!styleHash.isEmpty()) {
        page.policy += "; style-src 'self' " + styleHash;
    }
    return page;
}

}  // namespace web
