#pragma once
// Checks of a metrics text as /metrics serves it.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace mgtest {

// promtool's verdict on a metrics text: empty when it finds nothing wrong.
inline QString promtoolProblems(const QByteArray& text) {
    QProcess promtool;
    promtool.setProcessChannelMode(QProcess::MergedChannels);
    promtool.start("promtool", {"check", "metrics"});
    if (!promtool.waitForStarted(10000)) {
        return "promtool did not start (Debian package prometheus)";
    }
    promtool.write(text);
    promtool.closeWriteChannel();
    promtool.waitForFinished(30000);
    const QString said = QString::fromUtf8(promtool.readAll()).trimmed();
    if (promtool.exitCode() != 0 || !said.isEmpty()) {
        return said.isEmpty() ? QStringLiteral("exit %1").arg(promtool.exitCode()) : said;
    }
    return {};
}

// The value of the sample `series` (name and labels as written), or "".
inline QString sample(const QByteArray& text, const QString& series) {
    for (const QString& line : QString::fromUtf8(text).split('\n')) {
        if (line.startsWith(series + ' ')) {
            return line.mid(series.size() + 1);
        }
    }
    return {};
}

}  // namespace mgtest
