#pragma once
// The library's closed volumes for the web page: the list (the current
// library first, then the volumes newest first, each with its date range)
// and, by name, a volume's entries with the same edits as the current list.
// A name is used only when it is a volume's name found in the folder.
#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <memory>

#include "library/VolumeFile.h"
#include "web/WebLibrary.h"

namespace web {

class WebVolumes {
public:
    explicit WebVolumes(WebLibrary& current) : current_(current) {}

    // [{"volume": "", "current": true}, {"volume", "first", "last"}...]
    QJsonArray list();
    // The library that `volume` names ("" the current one), loaded on first
    // use; null when no such volume is in the folder or it cannot be read.
    WebLibrary* pick(const QString& volume);

private:
    WebLibrary& current_;
    // The last list, and the folder's time of change it was made at.
    QJsonArray listed_;
    QDateTime listedAt_;
    QString openName_;
    std::unique_ptr<VolumeFile> open_;
    std::unique_ptr<WebLibrary> openWeb_;
};

}  // namespace web
