// Where an installed program keeps its recordings: never in its own system
// folder, even when that folder can be written (root), but in the user's data
// folder; a program run from its build or a folder of its own keeps them
// beside itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <ostream>

#include "recording/RecordsFolder.h"

namespace {

struct ProgramDirCase {
    const char* dir;
    bool installed;
};

// Stable case names in ctest (the default would print the text's address).
void PrintTo(const ProgramDirCase& c, std::ostream* os) {
    *os << c.dir;
}

class InstalledProgramDir : public ::testing::TestWithParam<ProgramDirCase> {};

TEST_P(InstalledProgramDir, IsRecognised) {
    EXPECT_EQ(RecordsFolder::isInstalledProgramDir(QString::fromUtf8(GetParam().dir)),
              GetParam().installed)
        << GetParam().dir;
}

INSTANTIATE_TEST_SUITE_P(Folders, InstalledProgramDir,
                         ::testing::Values(ProgramDirCase{"/usr/bin", true},
                                           ProgramDirCase{"/usr/local/bin", true},
                                           ProgramDirCase{"/usr/bin/", true},
                                           ProgramDirCase{"/usr/games", true},
                                           ProgramDirCase{"/usr/lib/morrigalstane", true},
                                           ProgramDirCase{"/home/ann/.local/bin", true},
                                           ProgramDirCase{"/opt/morrigalstane/bin", true},
                                           ProgramDirCase{"/tmp/x/root/usr/bin", true},
                                           ProgramDirCase{"/usr/local/../bin", true},
                                           ProgramDirCase{"/work/build/app", false},
                                           ProgramDirCase{"/home/ann/Morrigalstane", false},
                                           ProgramDirCase{"/home/ann/binaries", false},
                                           ProgramDirCase{"/usrdata/recorder", false},
                                           ProgramDirCase{"/srv/bin/recorder", false},
                                           ProgramDirCase{"/usr/../home/ann/recorder", false}));

// Windows' folders come from its variables, so they are checked here too
// with paths of this system: the Program Files folders and the user's own
// programs folder, where the per-user installer puts the program.
TEST(InstalledProgramDir, UnderTheFoldersWindowsNames) {
    const char* const names[] = {"ProgramFiles", "LOCALAPPDATA"};
    QByteArray saved[2];
    for (int i = 0; i < 2; ++i) {
        saved[i] = qgetenv(names[i]);
    }
    qputenv("ProgramFiles", "/w/Program Files");
    qputenv("LOCALAPPDATA", "/w/Users/ann/AppData/Local");
    const ProgramDirCase cases[] = {
        {"/w/Program Files/Morrigalstane", true},
        {"/w/program files/M", true},
        {"/w/Program Files2/M", false},
        {"/w/Users/ann/AppData/Local/Programs/Morrigalstane", true},
        {"/w/Users/ann/AppData/Local/programs/Morrigalstane", true},
        {"/w/Users/ann/AppData/Local/Morrigalstane", false},
        {"/w/Users/ann/AppData/Local/ProgramsOld/Morrigalstane", false},
        {"/w/Users/ann/AppData/Local/Programs", false},
    };
    for (const ProgramDirCase& c : cases) {
        EXPECT_EQ(RecordsFolder::isInstalledProgramDir(QString::fromUtf8(c.dir)), c.installed)
            << c.dir;
    }
    for (int i = 0; i < 2; ++i) {
        if (saved[i].isNull()) {
            qunsetenv(names[i]);
        } else {
            qputenv(names[i], saved[i]);
        }
    }
}

TEST(InstalledProgramRecords, GoToTheDataFolderEvenWhereTheProgramFolderIsWritable) {
    QTemporaryDir root;
    const QString data = root.filePath("data/records");
    // An installed program offers no folder beside itself.
    EXPECT_EQ(RecordsFolder::resolve({}, QString(), data), data);
    EXPECT_TRUE(QDir(data).exists());
    EXPECT_EQ(RecordsFolder::resolve(root.filePath("mine"), QString(), data), root.filePath("mine"))
        << "an explicit folder still wins";
}

TEST(InstalledProgramRecords, NoDataFolderEitherIsAnErrorNamingWhatWasTried) {
    QTemporaryDir root;
    QFile file(root.filePath("a-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString blocked = root.filePath("a-file/records");
    QString error;
    EXPECT_EQ(RecordsFolder::resolve({}, QString(), blocked, &error), QString());
    EXPECT_TRUE(error.contains(blocked)) << error.toStdString();
    EXPECT_EQ(RecordsFolder::resolve({}, QString(), QString(), &error), QString());
    EXPECT_FALSE(error.isEmpty());
}

TEST(InstalledProgramRecords, BesideProgramFollowsTheRunningProgramsFolder) {
    const QString programDir = QCoreApplication::applicationDirPath();
    EXPECT_EQ(RecordsFolder::besideProgram(), RecordsFolder::besideProgram(programDir, false))
        << programDir.toStdString();
}

// A program that is not installed keeps its recordings beside itself on
// Windows; on Linux only where an earlier run left a library there, else in
// the user's data folder like the installed one.
TEST(InstalledProgramRecords, BesideTheProgramOnlyWhereALibraryLiesThereOutsideWindows) {
    QTemporaryDir root;
    const QString fresh = root.filePath("fresh");
    const QString used = root.filePath("used");
    const QString emptyFolder = root.filePath("empty");
    ASSERT_TRUE(QDir().mkpath(used + "/records") && QDir().mkpath(emptyFolder + "/records"));
    QFile library(used + "/records/database.dat");
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    library.close();
    const struct {
        QString programDir;
        bool windows;
        QString expected;
    } cases[] = {
        {fresh, false, QString()},
        {emptyFolder, false, QString()},  // a records folder without a library
        {used, false, used + "/records"},
        {fresh, true, fresh + "/records"},
        {"/usr/bin", false, QString()},
        {"/usr/bin", true, QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordsFolder::besideProgram(c.programDir, c.windows), c.expected)
            << c.programDir.toStdString() << (c.windows ? " (Windows)" : "");
    }
    const QString data = root.filePath("data/records");
    EXPECT_EQ(RecordsFolder::resolve({}, RecordsFolder::besideProgram(fresh, false), data), data);
    EXPECT_FALSE(QFileInfo::exists(fresh)) << "nothing is made beside the program";
    EXPECT_EQ(RecordsFolder::resolve({}, RecordsFolder::besideProgram(used, false), data),
              used + "/records");
}

}  // namespace
