/*
 * Reads the .ts file in a single streaming pass. The text of each <name> element becomes the
 * current context, and each <message> start takes a fresh TsMessage stamped with it. Child
 * elements fill in the source, comment, translation and type, and the message is stored when its
 * end tag arrives. A read error is reported through `error`, but the messages read before it are
 * still returned. tsTranslation() is a linear search over that list.
 */
#pragma once
// Reads a Qt Linguist .ts file: every message with its context, source,
// disambiguating comment, translation and the translation's state.
#include <QFile>
#include <QString>
#include <QXmlStreamReader>
#include <vector>

namespace mgtest {

struct TsMessage {
    QString context;
    QString source;
    QString comment;
    QString translation;
    // Empty when the translation element has no type attribute.
    QString type;  // "" (finished), "unfinished", "vanished", "obsolete"
    // Tells an empty translation from a message that has no translation element.
    bool hasTranslation = false;
};

inline std::vector<TsMessage> readTsFile(const QString& path, QString* error = nullptr) {
    std::vector<TsMessage> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = f.errorString();
        }
        return out;
    }
    QXmlStreamReader xml(&f);
    QString context;
    TsMessage m;
    // readElementText() consumes an element's end tag, so the end tags this loop sees come only
    // from elements it did not read as text, such as message.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            if (xml.isEndElement() && xml.name() == u"message") {
                out.push_back(m);
            }
            continue;
        }
        const auto name = xml.name();
        // Every <name> element becomes the context for the messages that follow, until the next
        // one.
        if (name == u"name") {
            context = xml.readElementText();
        } else if (name == u"message") {
            m = TsMessage{};
            m.context = context;
        } else if (name == u"source") {
            m.source = xml.readElementText();
        } else if (name == u"comment") {
            m.comment = xml.readElementText();
        } else if (name == u"translation") {
            m.type = xml.attributes().value(QStringLiteral("type")).toString();
            m.hasTranslation = true;
            m.translation = xml.readElementText();
        }
    }
    if (xml.hasError() && error) {
        *error = xml.errorString();
    }
    return out;
}

// The translation of one source text in `messages`; empty when none.
inline QString tsTranslation(const std::vector<TsMessage>& messages, const QString& context,
                             const QString& source, const QString& comment = {}) {
    // The first match wins. The comment must match exactly, so the default empty comment only
    // finds messages that have none.
    for (const TsMessage& m : messages) {
        if (m.context == context && m.source == source && m.comment == comment) {
            return m.translation;
        }
    }
    return {};
}

}  // namespace mgtest
