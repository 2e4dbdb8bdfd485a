#include "web/WebVolumes.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include "library/LibraryVolumes.h"

namespace web {

QJsonArray WebVolumes::list() const {
    QJsonArray out{QJsonObject{{"volume", QString()}, {"current", true}}};
    for (const volumes::Volume& v : volumes::find(current_.library().recordsDir())) {
        out.append(QJsonObject{{"volume", v.fileName},
                               {"first", v.first.toString(Qt::ISODate)},
                               {"last", v.last.toString(Qt::ISODate)}});
    }
    return out;
}

WebLibrary* WebVolumes::pick(const QString& volume) {
    if (volume.isEmpty()) {
        return &current_;
    }
    const QString dir = current_.library().recordsDir();
    if (dir.isEmpty() || !volumes::parseName(volume)) {
        return nullptr;
    }
    const QFileInfo file(QDir(dir).filePath(volume));
    if (!file.isFile()) {
        return nullptr;
    }
    // Read again when retention or another view rewrote it meanwhile.
    if (open_ && openName_ == volume && openModified_ == file.lastModified()) {
        return openWeb_.get();
    }
    auto library = std::make_unique<Library>(dir, volume);
    if (!library->LoadDatabase()) {
        return nullptr;
    }
    openWeb_.reset();
    open_ = std::move(library);
    openName_ = volume;
    openWeb_ = std::make_unique<WebLibrary>(*open_, [this] {
        open_->SaveDatabase();
        openModified_ = QFileInfo(open_->databasePath()).lastModified();
    });
    openModified_ = file.lastModified();
    return openWeb_.get();
}

}  // namespace web
