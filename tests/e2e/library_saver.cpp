// Test helper: loads the library in the given records folder, then saves it
// again and again, each time as a new generation: every entry's comment
// becomes "第<n>代", and odd generations carry one entry more than even ones.
// Prints "loaded <n>" and, after each save, "saved <n>". Meant to be killed.
#include <QCoreApplication>
#include <QTextStream>

#include "library/Library.h"

namespace {

const QString kExtraName = QStringLiteral("extra.wav");

int generationOf(const Library& library) {
    if (library.entries().empty()) {
        return 0;
    }
    const QString comment = library.entries().front().text(LibraryEntry::Comment);
    return comment.mid(1, comment.size() - 2).toInt();  // "第<n>代"
}

void makeGeneration(Library& library, int n) {
    auto& entries = library.entries();
    if (!entries.empty() && entries.back().text(LibraryEntry::FileName) == kExtraName) {
        entries.pop_back();
    }
    if (n % 2 == 1) {
        library.AddEntry(kExtraName, "2024-05-17", "14:03:27", "00:00:01", 2);
    }
    const QString comment = QString::fromUtf8("第%1代").arg(n);
    for (LibraryEntry& e : entries) {
        e.setText(LibraryEntry::Comment, comment);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc != 2) {
        out << "usage: e2e_library_saver RECORDS_DIR" << Qt::endl;
        return 2;
    }
    Library library(QString::fromLocal8Bit(argv[1]));
    QString error;
    if (!library.LoadDatabase(&error)) {
        out << "cannot load: " << error << Qt::endl;
        return 1;
    }
    int n = generationOf(library);
    out << "loaded " << n << Qt::endl;
    for (;;) {
        makeGeneration(library, ++n);
        if (!library.SaveDatabase(&error)) {
            out << "cannot save: " << error << Qt::endl;
            return 1;
        }
        out << "saved " << n << Qt::endl;
    }
}
