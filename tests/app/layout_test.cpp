// The README's table of folders says which of the project's folders each
// folder's code may include from; the includes themselves must agree, both
// ways, so the table stays true.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <map>
#include <set>

namespace {

const QStringList kLayers = {"base", "ui", "audio", "recording", "library", "web", "app"};

QString sourceDir() {
    return QStringLiteral(MG_SOURCE_TREE);
}

// Folder -> the layers its row's last column names.
std::map<QString, std::set<QString>> readmeColumn() {
    QFile f(sourceDir() + "/README.md");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::map<QString, std::set<QString>> out;
    const QRegularExpression row(R"(^\| `(\w+)/` \|.*\| ([^|]*) \|$)");
    const QRegularExpression folder(R"(`(\w+)/`)");
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        const auto m = row.match(line);
        if (!m.hasMatch() || !kLayers.contains(m.captured(1))) {
            continue;
        }
        auto& uses = out[m.captured(1)];
        for (auto it = folder.globalMatch(m.captured(2)); it.hasNext();) {
            uses.insert(it.next().captured(1));
        }
    }
    return out;
}

// The other layers a folder's sources include from.
std::set<QString> includedLayers(const QString& layer) {
    std::set<QString> out;
    const QRegularExpression include(R"(^\s*#\s*include\s+"(\w+)/)",
                                     QRegularExpression::MultilineOption);
    QDirIterator it(sourceDir() + "/" + layer, {"*.h", "*.cpp"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(f.fileName());
        for (auto m = include.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();) {
            const QString used = m.next().captured(1);
            if (used != layer && kLayers.contains(used)) {
                out.insert(used);
            }
        }
    }
    return out;
}

TEST(FolderTable, MayUseColumnMatchesTheIncludes) {
    const auto column = readmeColumn();
    for (const QString& layer : kLayers) {
        ASSERT_TRUE(column.count(layer)) << "no README row for " << qPrintable(layer);
        EXPECT_EQ(column.at(layer), includedLayers(layer)) << qPrintable(layer);
    }
}

}  // namespace
