// The Debian package: built with cpack from this build tree, its files and
// control fields checked, unpacked into a temporary root and run from there.
// As root with CI=true or MG_TEST_INSTALL=1 it is also installed with apt-get,
// run from /usr/bin and removed again (the test owns the morrigalstane
// package on such a machine).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Package name given to dpkg-query and to apt-get remove; the paths below carry no leading slash,
// so they match the keys built from the dpkg-deb listing, and "/" is put in front to check the
// installed system.
const QString kPackage = QStringLiteral("morrigalstane");
const QString kDesktop = QStringLiteral("usr/share/applications/morrigalstane.desktop");
const QString kDesktopModule = QStringLiteral("usr/lib/morrigalstane/morrigalstane-desktop.so");
const QString kWebModule = QStringLiteral("usr/lib/morrigalstane/morrigalstane-web.so");
const QString kMetainfo =
    QStringLiteral("usr/share/metainfo/com.kestrowmalin.morrigalstane.metainfo.xml");
const QString kManual = QStringLiteral("usr/share/man/man1/morrigalstane.1.gz");
const QString kDocDir = QStringLiteral("usr/share/doc/morrigalstane/");
// Every size must be shipped as a PNG and must load as exactly size by size pixels.
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Both %1 markers take the same argument, so 48 gives
// "usr/share/icons/hicolor/48x48/apps/morrigalstane.png".
QString iconPath(int size) {
    return QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/morrigalstane.png").arg(size);
}

// Outcome of one run: started stays false when the program could not be launched, and exitCode
// stays -1 after a timeout or a crash.
struct Result {
    bool started = false;
    int exitCode = -1;
    QString out;
    QString err;
    // A zero exit code only counts when the process started and exited normally.
    bool ok() const { return started && exitCode == 0; }
    // Both streams joined, so a failure message shows everything the program printed.
    std::string text() const { return (out + QStringLiteral("\n") + err).toStdString(); }
};

// Runs a program to its end (the limit only guards against a hang).
Result run(const QString& program, const QStringList& args,
           const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    // Waits up to 30 s for the start and 300 s for the end; output is read only once the process
    // has finished.
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Result r;
    r.started = p.waitForStarted(30000);
    if (!r.started) {
        r.err = p.errorString();
        return r;
    }
    if (!p.waitForFinished(300000)) {
        // On a hang the process is killed and reaped before the QProcess goes out of scope, and no
        // output is read.
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not finish");
        return r;
    }
    // A crash maps to -1, so ok() is false even if the crash left exit code 0.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// 8-bit mono 8000 Hz PCM: `loud` seconds of a full-scale square wave between
// `quietBefore` and `quietAfter` seconds of silence.
QByteArray speechLikeWav(int quietBefore, int loud, int quietAfter) {
    // Unsigned 8-bit samples, so 128 is the silent midpoint and one second is 8000 bytes.
    QByteArray data;
    data.append(QByteArray(quietBefore * 8000, char(128)));
    for (int i = 0; i < loud * 8000; ++i) {
        // Switches between 20 and 236 every 10 samples: a 20-sample period, 400 Hz at 8000 Hz.
        // speechLikeWav(1, 12, 6) thus holds 8000 + 96000 + 48000 = 152000 data bytes.
        data.append(char((i / 10) % 2 ? 236 : 20));
    }
    data.append(QByteArray(quietAfter * 8000, char(128)));
    auto le32 = [](QByteArray& b, quint32 v) {
        for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff));
    };
    auto le16 = [](QByteArray& b, quint16 v) {
        b.append(char(v & 0xff));
        b.append(char(v >> 8));
    };
    QByteArray wav("RIFF");
    // RIFF size counts what follows it: "WAVE" (4) + fmt chunk (8 + 16) + data header (8) = 36,
    // plus the samples.
    le32(wav, 36 + data.size());
    wav.append("WAVEfmt ");
    // Size of a plain PCM fmt chunk.
    le32(wav, 16);
    le16(wav, 1);     // PCM
    le16(wav, 1);     // channels
    le32(wav, 8000);  // frames per second
    // Byte rate = 8000 frames × 1 channel × 1 byte.
    le32(wav, 8000);  // bytes per second
    le16(wav, 1);     // block
    le16(wav, 8);     // bits
    wav.append("data");
    le32(wav, data.size());
    return wav + data;
}

class Package : public ::testing::Test {
protected:
    // Builds the package once for the whole suite. deb_ is set only when cpack exits with 0 and
    // the output folder holds exactly one .deb; otherwise each test's SetUp fails with the build
    // log.
    static void SetUpTestSuite() {
        work_ = new QTemporaryDir;
        const Result r =
            run(QStringLiteral(MG_CPACK_COMMAND),
                {"-G", "DEB", "--config", QStringLiteral(MG_BINARY_DIR "/CPackConfig.cmake"), "-B",
                 work_->filePath("out")});
        buildLog_ = r.text();
        const QStringList debs = QDir(work_->filePath("out")).entryList({"*.deb"}, QDir::Files);
        if (r.ok() && debs.size() == 1) {
            deb_ = QDir(work_->filePath("out")).filePath(debs.first());
        }
    }
    static void TearDownTestSuite() {
        // Deleting the temporary folder removes the built package with it.
        delete work_;
        work_ = nullptr;
    }

    // Stops each test up front when no package was built, so no test runs tools on an empty path.
    void SetUp() override { ASSERT_FALSE(deb_.isEmpty()) << "cpack failed:\n" << buildLog_; }

    // dpkg -x into a fresh root, once per test that needs it.
    QString unpack() {
        // dir_ is new for each test, so each test unpacks into its own root.
        const QString root = dir_.filePath("root");
        const Result r = run("dpkg", {"-x", deb_, root});
        // EXPECT rather than ASSERT because gtest's fatal assertions need a void function; the
        // root is returned even when dpkg failed, and later checks then fail on the missing files.
        EXPECT_TRUE(r.ok()) << r.text();
        return root;
    }

    // An environment whose home, data and settings folders are all fresh.
    QProcessEnvironment freshUser() {
        // Starts from the system environment and points only home, data and config under dir_, so
        // earlier runs leave no trace.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir_.filePath("home"));
        env.insert("XDG_DATA_HOME", dir_.filePath("home/.local/share"));
        env.insert("XDG_CONFIG_HOME", dir_.filePath("home/.config"));
        // Lets the Qt program start with no display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }
    QString dataRecords() const {
        // Where the program is expected to keep recordings under the XDG_DATA_HOME set by
        // freshUser.
        return dir_.filePath("home/.local/share/Kestrowmalin/Morrigalstane/records");
    }

    // Shared by all tests in the suite; set up and cleared by the suite hooks.
    static inline QTemporaryDir* work_ = nullptr;
    static inline QString deb_;
    static inline std::string buildLog_;
    QTemporaryDir dir_;
};

TEST_F(Package, HoldsTheProgramItsDesktopEntryIconsAndMetainfo) {
    // dpkg-deb -c lists the archive in tar's long format.
    const Result r = run("dpkg-deb", {"-c", deb_});
    ASSERT_TRUE(r.ok()) << r.text();
    // Lines look like: -rwxr-xr-x root/root 12345 2026-12-13 08:00 ./usr/bin/morrigalstane
    QMap<QString, QString> modes;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
        // Split on runs of whitespace: field 0 is the mode and field 1 owner/group. The last
        // field, minus its "./", becomes the key; shorter lines are skipped.
        const QStringList f = line.split(QRegularExpression("\\s+"));
        if (f.size() >= 6) {
            modes[f.last().mid(2)] = f[0] + " " + f[1];
        }
    }
    QStringList expected = {
        "usr/bin/morrigalstane", kDesktopModule,          kWebModule, kDesktop, kMetainfo, kManual,
        kDocDir + "copyright",   kDocDir + "changelog.gz"};
    for (int size : kIconSizes) {
        expected << iconPath(size);
    }
    // The session's unit (not enabled) and the system template.
    expected << "usr/lib/systemd/user/morrigalstane.service"
             << "usr/lib/systemd/system/morrigalstane@.service";
    // Each expected file must appear in the listing; the full listing is printed for any that is
    // missing.
    for (const QString& path : expected) {
        EXPECT_TRUE(modes.contains(path)) << path.toStdString() << " missing in\n" << r.text();
    }
    // Mode and owner compared together as one "mode owner" string.
    EXPECT_EQ(modes.value("usr/bin/morrigalstane"), "-rwxr-xr-x root/root");
    EXPECT_EQ(modes.value(kDesktop), "-rw-r--r-- root/root");
    for (auto it = modes.cbegin(); it != modes.cend(); ++it) {
        // Each listed path must lie under usr/.
        EXPECT_TRUE(it.key().startsWith("usr/")) << "outside /usr: " << it.key().toStdString();
    }
}

TEST_F(Package, ControlFieldsNameTheProgramAndItsRuntimeLibraries) {
    // dpkg-deb -f prints the control fields.
    const Result r = run("dpkg-deb", {"-f", deb_});
    ASSERT_TRUE(r.ok()) << r.text();
    QMap<QString, QString> field;
    QString last;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
        // A line that starts with a space continues the previous field and is joined with a
        // newline. Description thus becomes the synopsis followed by its indented lines.
        if (line.startsWith(' ')) {
            field[last] += "\n" + line;
            continue;
        }
        // The name is the text before the first colon, and the value is everything after it, so
        // values that contain colons stay whole.
        last = line.section(':', 0, 0);
        field[last] = line.section(':', 1).trimmed();
    }
    const Result arch = run("dpkg", {"--print-architecture"});
    ASSERT_TRUE(arch.ok());
    EXPECT_EQ(field.value("Package"), kPackage);
    EXPECT_EQ(field.value("Version"), MG_VERSION);
    // The package must be built for the architecture of the machine running the test.
    EXPECT_EQ(field.value("Architecture"), arch.out.trimmed());
    EXPECT_EQ(field.value("Section"), "sound");
    // Maintainer must read "Name <user@host>" with no spaces in the address.
    EXPECT_TRUE(field.value("Maintainer").contains(QRegularExpression("^.+ <[^@ ]+@[^> ]+>$")))
        << field.value("Maintainer").toStdString();
    // A synopsis, then a long description that does not repeat it.
    const QStringList description = field.value("Description").split('\n');
    // The synopsis and at least two lines of long description.
    ASSERT_GE(description.size(), 3) << field.value("Description").toStdString();
    EXPECT_EQ(description[0], "voice-activated sound recorder");
    // Continuation lines begin with a space, so it is trimmed before comparing with the synopsis.
    EXPECT_NE(description[1].trimmed(), description[0]);
    EXPECT_FALSE(field.value("Description").contains('\\'))
        << "escapes of the build files leaked: " << field.value("Description").toStdString();
    // Names as a package relation: the name alone or followed by a version.
    const QString depends = field.value("Depends");
    for (const char* name :
         {"libc6", "libstdc++6", "libasound2", "libqt6core6", "libqt6gui6", "libqt6widgets6",
          "libqt6network6", "libsndfile1", "libopus0", "libogg0", "qt6-qpa-plugins"}) {
        // For libqt6core6, this matches "libqt6core6 (>= 6.4)" or "…, libqt6core6, …" but not
        // "libqt6core6t64". escape() is needed for the plus signs in libstdc++6.
        const QRegularExpression relation(
            QStringLiteral("(^|, )%1( \\(|,|$)").arg(QRegularExpression::escape(name)));
        EXPECT_TRUE(depends.contains(relation))
            << name << " not in Depends: " << depends.toStdString();
    }
    // A substring check, so a version constraint or an alternative is accepted too.
    EXPECT_TRUE(field.value("Recommends").contains("libasound2-plugins"))
        << field.value("Recommends").toStdString();
}

TEST_F(Package, UnpackedFilesAreValid) {
    const QString root = unpack();
    const Result desktop = run("desktop-file-validate", {QDir(root).filePath(kDesktop)});
    EXPECT_TRUE(desktop.ok()) << desktop.text();
    const Result meta =
        run("appstreamcli", {"validate", "--no-net", QDir(root).filePath(kMetainfo)});
    EXPECT_TRUE(meta.ok()) << meta.text();
    for (int size : kIconSizes) {
        // A missing or unreadable file gives a null image whose size is (-1, -1), so the
        // comparison fails.
        const QImage icon(QDir(root).filePath(iconPath(size)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << iconPath(size).toStdString();
    }
}

// The manual page reads without a warning and names every option the
// program's usage names; the changelog and copyright read as Debian's.
TEST_F(Package, ManualPageCoversTheCommandLineAndTheDocsAreThere) {
    const QString root = unpack();
    const QString manual = QDir(root).filePath(kManual);
    // -l reads the unpacked file rather than an installed page; --warnings makes groff report
    // problems on stderr.
    Result shown = run("man", {"--warnings", "-l", "-Tutf8", manual});
    EXPECT_TRUE(shown.ok()) << shown.text();
    // Any stderr output counts as a warning.
    EXPECT_TRUE(shown.err.trimmed().isEmpty()) << "groff warnings:\n" << shown.err.toStdString();
    // In C++ "\b" is a backspace, not a word boundary, so this removes each overstrike pair
    // (character plus backspace) man uses for bold and underline. remove() changes shown.out in
    // place.
    const QString page = shown.out.remove(QRegularExpression(".\b"));  // no bold or underline
    // Run with the system environment, since only the usage text is needed.
    const Result help = run(QDir(root).filePath("usr/bin/morrigalstane"), {"--help"});
    ASSERT_TRUE(help.ok()) << help.text();
    // Matches "--" and then a lowercase letter plus at least one more letter or hyphen, for
    // example "--input".
    const QRegularExpression option("(--[a-z][a-z-]+)");
    int options = 0;
    // The increment counts one per match, after the check in the body.
    for (auto it = option.globalMatch(help.out); it.hasNext(); ++options) {
        const QString name = it.next().captured(1);
        EXPECT_TRUE(page.contains(name))
            << name.toStdString() << " is not in the manual page (resources/doc/morrigalstane.1)";
    }
    // Guards against a usage text that names too few options for the loop to test anything.
    EXPECT_GE(options, 8);
    const Result changelog =
        run("dpkg-parsechangelog", {"-l", QDir(root).filePath(kDocDir + "changelog.gz")});
    EXPECT_TRUE(changelog.ok()) << changelog.text();
    // MG_VERSION must be a string literal for this concatenation.
    EXPECT_TRUE(changelog.out.contains("Version: " MG_VERSION)) << changelog.out.toStdString();
    QFile copyright(QDir(root).filePath(kDocDir + "copyright"));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copyright.readAll().startsWith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
}

TEST_F(Package, UnpackedProgramRunsAndKeepsRecordingsInTheUsersDataFolder) {
    const QString root = unpack();
    const QString program = QDir(root).filePath("usr/bin/morrigalstane");
    // freshUser() even for --version, so no settings of the machine's user are read.
    const Result version = run(program, {"--version"}, freshUser());
    ASSERT_TRUE(version.ok()) << version.text();
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("morrigalstane " MG_VERSION));

    // The unpacked bin folder is writable here (a temporary folder, maybe
    // root): the program must still treat itself as installed.
    QFile wav(dir_.filePath("speech.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    // 1 s of silence, 12 s of tone and 6 s of silence: one stretch of sound to be kept.
    wav.write(speechLikeWav(1, 12, 6));
    wav.close();
    const Result input =
        run(program, {"--input", wav.fileName(), "--start", "2024-05-17 14:00:00"}, freshUser());
    ASSERT_TRUE(input.ok()) << input.text();
    EXPECT_TRUE(input.out.contains("1 recording kept in " + dataRecords())) << input.text();
    // The database and exactly one WAV are expected in the fresh user's data folder.
    EXPECT_TRUE(QFile::exists(QDir(dataRecords()).filePath("database.dat")));
    EXPECT_EQ(QDir(dataRecords()).entryList({"*.wav"}, QDir::Files).size(), 1);
    // Nothing may be written next to the unpacked binary.
    EXPECT_FALSE(QFileInfo::exists(QDir(root).filePath("usr/bin/records")));
}

bool installTestEnabled() {
    // Both parts are required: root, and one of the two variables with exactly these values.
    return ::geteuid() == 0 && (qEnvironmentVariable("CI") == QStringLiteral("true") ||
                                qEnvironmentVariable("MG_TEST_INSTALL") == QStringLiteral("1"));
}

TEST_F(Package, InstallsWithAptRunsFromUsrBinAndRemoves) {
    if (!installTestEnabled()) {
        GTEST_SKIP() << "installing into the system needs root and CI=true or MG_TEST_INSTALL=1";
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps debconf from prompting during install and remove.
    env.insert("DEBIAN_FRONTEND", "noninteractive");
    // deb_ is a path containing slashes, so apt-get installs that file and fetches its
    // dependencies.
    const Result install = run("apt-get", {"install", "-y", deb_}, env);
    ASSERT_TRUE(install.ok()) << install.text();

    // Everything is observed before removal, and removal runs before any assertion, so a failed
    // check does not leave the package on the system.
    const Result version = run("/usr/bin/morrigalstane", {"--version"}, freshUser());
    const Result status = run("dpkg-query", {"-W", "-f=${Status}", kPackage});
    const bool desktopInstalled = QFile::exists("/" + kDesktop);
    const Result remove = run("apt-get", {"remove", "-y", kPackage}, env);

    EXPECT_TRUE(version.ok()) << version.text();
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("morrigalstane " MG_VERSION));
    // The -f format adds no newline, so the output is compared exactly.
    EXPECT_EQ(status.out, "install ok installed");
    EXPECT_TRUE(desktopInstalled);
    ASSERT_TRUE(remove.ok()) << remove.text();
    // After a plain remove, both the program and its desktop entry must be gone.
    EXPECT_FALSE(QFile::exists("/usr/bin/morrigalstane"));
    EXPECT_FALSE(QFile::exists("/" + kDesktop));
}

}  // namespace
