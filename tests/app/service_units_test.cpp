// The systemd units as an install lays them out: they name the installed
// program, pass systemd-analyze verify (the template as a system unit, the
// session unit with --user), and installing enables neither.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/TestFiles.h"

namespace {

// Outcome of one child run. `code` stays -1 when the child timed out or did not exit normally, so
// callers can tell that apart from a real exit code.
struct Result {
    int code = -1;
    QString output;
};

// Merges stderr into stdout, so `output` holds both, and waits up to 120 s (120000 ms). On a
// timeout or crash it returns -1 with QProcess's error text. Otherwise it returns the exit code
// and the output trimmed of surrounding whitespace, so a run that prints only a newline counts as
// silent.
Result run(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        return {-1, p.errorString()};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAll()).trimmed()};
}

// Decoded as UTF-8. The tests treat an empty result as a unit that was not installed.
QString readText(const QString& path) {
    return QString::fromUtf8(mgtest::readFile(path));
}

class ServiceUnits : public ::testing::Test {
protected:
    // Installs once for the whole suite into a fresh temporary prefix. A failed install is
    // recorded, not asserted, so that every test fails in SetUp with the install log attached.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const Result r = run(MG_CMAKE_COMMAND, {"--install", MG_BINARY_DIR, "--prefix", prefix()},
                             QProcessEnvironment::systemEnvironment());
        installLog_ = r.output.toStdString();
        installed_ = r.code == 0;
    }
    // Deleting the temporary folder removes the installed prefix and the runtime folder with it.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Stops each test before it reads files from an install that failed.
    void SetUp() override { ASSERT_TRUE(installed_) << installLog_; }

    static QString prefix() { return dir_->filePath("prefix"); }
    static QString userUnit() { return prefix() + "/lib/systemd/user/morrigalstane.service"; }
    static QString systemUnit() { return prefix() + "/lib/systemd/system/morrigalstane@.service"; }

    // systemd-analyze verify; man: links are looked up in the installed pages.
    static Result verify(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MANPATH", prefix() + "/share/man");
        // A private runtime folder, created and restricted to its owner before it is handed over
        // as XDG_RUNTIME_DIR. The --user check then looks there instead of in the caller's session
        // folder.
        QDir().mkpath(dir_->filePath("runtime"));
        QFile::setPermissions(dir_->filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", dir_->filePath("runtime"));
        return run("systemd-analyze", args, env);
    }

    // Static members shared by every test of the suite. `dir_` is valid only between
    // SetUpTestSuite and TearDownTestSuite.
    static inline QTemporaryDir* dir_ = nullptr;
    static inline bool installed_ = false;
    static inline std::string installLog_;
};

// Each setting is searched as "\nKEY=VALUE\n", so it must be a whole line. For example,
// "WatchdogSec=30" would not match a line reading "WatchdogSec=300".
TEST_F(ServiceUnits, NameTheInstalledProgramAndTheirSandbox) {
    const QString program = prefix() + "/bin/morrigalstane";
    const QString user = readText(userUnit());
    ASSERT_FALSE(user.isEmpty()) << userUnit().toStdString();
    EXPECT_TRUE(user.contains("\nExecStart=" + program + " --headless\n")) << user.toStdString();
    const QString system = readText(systemUnit());
    ASSERT_FALSE(system.isEmpty()) << systemUnit().toStdString();
    // Only the start of the template's command line is fixed, up to "--records ". What follows is
    // not checked.
    EXPECT_TRUE(system.contains("\nExecStart=" + program + " --headless --records "))
        << system.toStdString();
    for (const QString& unit : {user, system}) {
        for (const char* line :
             {"Type=notify", "WatchdogSec=30", "Restart=on-failure", "NoNewPrivileges=yes"}) {
            EXPECT_TRUE(unit.contains(QString("\n%1\n").arg(line))) << line;
        }
    }
    // Settings that only the template unit must carry; %i there is the instance name.
    for (const char* line :
         {"User=%i", "SupplementaryGroups=audio", "ProtectSystem=strict", "ProtectHome=yes",
          "ReadWritePaths=%S/morrigalstane/%i", "DeviceAllow=char-alsa rw", "PrivateTmp=yes"}) {
        EXPECT_TRUE(system.contains(QString("\n%1\n").arg(line))) << line;
    }
    // Installing enables nothing: no links in any .wants folder.
    QDirIterator links(prefix() + "/lib/systemd", QDir::AllEntries | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    // `next()` returns the path. Any path containing ".wants" fails, whether it is a folder or a
    // link inside one.
    while (links.hasNext()) {
        EXPECT_FALSE(links.next().contains(".wants")) << links.filePath().toStdString();
    }
}

TEST_F(ServiceUnits, PassSystemdAnalyzeVerify) {
    // Verify must exit with 0 and also print nothing, so warnings fail the test too.
    const Result system = verify({"verify", systemUnit()});
    EXPECT_EQ(system.code, 0) << system.output.toStdString();
    EXPECT_EQ(system.output, QString()) << "verify warns of nothing";
    const Result user = verify({"--user", "verify", userUnit()});
    EXPECT_EQ(user.code, 0) << user.output.toStdString();
    EXPECT_EQ(user.output, QString());

    // The check sees a mistake: an unknown setting in a copy of the unit.
    const QString broken = dir_->filePath("morrigalstane-broken.service");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The copy differs only in the misspelled key. Only the output is checked for the bad name;
    // the exit code of this run is not asserted.
    f.write(readText(userUnit()).replace("WatchdogSec=30", "WatchdogSecs=30").toUtf8());
    f.close();
    const Result bad = verify({"--user", "verify", broken});
    EXPECT_TRUE(bad.output.contains("WatchdogSecs")) << bad.output.toStdString();
}

}  // namespace
