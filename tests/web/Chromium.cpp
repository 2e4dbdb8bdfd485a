/*
 * Starts a headless browser as a child process and talks to it as a JSON command protocol over two
 * pipes, each message ended by a zero byte. start forks the browser, creates a blank page,
 * attaches to it and enables its Page and Runtime domains. Every later command goes through send,
 * which numbers it, writes it and then reads the answer pipe until its id comes back.
 * readAvailable files incoming messages into two places: answers_ holds answers by id, and events_
 * queues messages that have no id. waitEvent reads from that queue. While any wait runs, the
 * caller's event loop keeps being pumped.
 */
#include "tests/web/Chromium.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <thread>
#include <vector>

namespace {

const char* const kChromium = "/usr/bin/chromium";

}  // namespace

// Sends the close command without a session, then checks every 20 ms whether the child has exited.
// If it is still alive after 5 s, it is killed and reaped with a blocking wait, so no zombie is
// left.
Chromium::~Chromium() {
    if (pid_ > 0) {
        send("Browser.close", {}, QString(), 3000, nullptr);
        QElapsedTimer clock;
        clock.start();
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (clock.elapsed() > 5000) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (toBrowser_ >= 0) {
        ::close(toBrowser_);
    }
    if (fromBrowser_ >= 0) {
        ::close(fromBrowser_);
    }
}

// Order matters here: the session id from the attach step is needed before call can be used for
// Page.enable and Runtime.enable.
bool Chromium::start(QString* error) {
    if (::access(kChromium, X_OK) != 0) {
        *error = QStringLiteral("%1 is not installed").arg(kChromium);
        return false;
    }
    if (!profile_.isValid()) {
        *error = QStringLiteral("no temporary profile folder");
        return false;
    }
    int commands[2];
    int answers[2];
    // The pipes are close-on-exec, so only the copies duplicated onto fds 3 and 4 in the child
    // survive execv.
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe failed");
        return false;
    }
    const QByteArray profileArg = "--user-data-dir=" + profile_.path().toLocal8Bit();
    std::vector<QByteArray> args = {kChromium,
                                    "--headless",
                                    "--no-sandbox",
                                    "--disable-gpu",
                                    "--disable-quic",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    profileArg,
                                    "--remote-debugging-pipe",
                                    "--autoplay-policy=no-user-gesture-required",
                                    "--window-size=1000,640",
                                    "about:blank"};
    std::vector<char*> argv;
    for (QByteArray& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        // The browser reads commands on fd 3 and writes on fd 4.
        const int in = ::fcntl(commands[0], F_DUPFD, 10);
        const int out = ::fcntl(answers[1], F_DUPFD, 10);
        ::dup2(in, 3);
        ::dup2(out, 4);
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execv(kChromium, argv.data());
        ::_exit(127);
    }
    ::close(commands[0]);
    ::close(answers[1]);
    toBrowser_ = commands[1];
    fromBrowser_ = answers[0];
    ::fcntl(fromBrowser_, F_SETFL, ::fcntl(fromBrowser_, F_GETFL) | O_NONBLOCK);
    if (pid_ < 0) {
        *error = QStringLiteral("fork failed");
        return false;
    }
    QString why;
    // The browser is started on about:blank before anything is sent. This first command can wait
    // up to 30 s, which covers the browser's startup time.
    const auto target =
        send("Target.createTarget", {{"url", "about:blank"}}, QString(), 30000, &why);
    if (!target) {
        *error = QStringLiteral("no page: ") + why;
        return false;
    }
    const auto attached =
        send("Target.attachToTarget", {{"targetId", target->value("targetId")}, {"flatten", true}},
             QString(), 15000, &why);
    if (!attached) {
        *error = QStringLiteral("cannot attach: ") + why;
        return false;
    }
    session_ = attached->value("sessionId").toString();
    return call("Page.enable", {}, 15000, error) && call("Runtime.enable", {}, 15000, error);
}

std::optional<QJsonObject> Chromium::call(const QString& method, const QJsonObject& params,
                                          int timeoutMs, QString* error) {
    return send(method, params, session_, timeoutMs, error);
}

std::optional<QJsonObject> Chromium::send(const QString& method, const QJsonObject& params,
                                          const QString& session, int timeoutMs, QString* error) {
    // Ids start at 1 and rise by one per message, so each waiting send can pick out its own answer
    // from answers_.
    const int id = nextId_++;
    QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
    if (!session.isEmpty()) {
        message.insert("sessionId", session);
    }
    const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
    // Loops over partial writes. A write of zero or less is treated as the browser having gone
    // away.
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::write(toBrowser_, bytes.constData() + sent, bytes.size() - sent);
        if (n <= 0) {
            if (error) {
                *error = QStringLiteral("the browser's pipe is closed");
            }
            return std::nullopt;
        }
        sent += n;
    }
    QElapsedTimer clock;
    clock.start();
    // Answers to other ids that arrive meanwhile stay in answers_ for their own senders. Events go
    // to events_.
    while (clock.elapsed() < timeoutMs) {
        readAvailable();
        const auto it = answers_.find(id);
        if (it != answers_.end()) {
            const QJsonObject answer = it->second;
            answers_.erase(it);
            if (answer.contains("error")) {
                if (error) {
                    *error = QString::fromUtf8(QJsonDocument(answer.value("error").toObject())
                                                   .toJson(QJsonDocument::Compact));
                }
                return std::nullopt;
            }
            return answer.value("result").toObject();
        }
        // Runs pending Qt events for up to 5 ms, then waits up to 5 ms for data. This lets a
        // server on this thread answer the browser's requests while the command is waiting.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{fromBrowser_, POLLIN, 0};
        ::poll(&p, 1, 5);
    }
    if (error) {
        *error = QStringLiteral("no answer to %1 in %2 ms").arg(method).arg(timeoutMs);
    }
    return std::nullopt;
}

void Chromium::readAvailable() {
    char buf[65536];
    // Stops at the first read that returns zero or less; on the non-blocking pipe that includes
    // having no data ready.
    for (ssize_t n; (n = ::read(fromBrowser_, buf, sizeof buf)) > 0;) {
        pending_.append(buf, n);
    }
    // Each zero byte ends one message. A trailing partial message stays in pending_ until the next
    // read completes it.
    for (qsizetype end; (end = pending_.indexOf('\0')) >= 0;) {
        const QJsonObject m = QJsonDocument::fromJson(pending_.left(end)).object();
        pending_.remove(0, end + 1);
        if (m.contains("id")) {
            answers_[m.value("id").toInt()] = m;
        } else {
            events_.push_back(m);
        }
    }
}

// Because it is a do-while, the queue is checked at least once even with a timeout of 0. Only the
// earliest matching event is removed; events with other names stay queued.
std::optional<QJsonObject> Chromium::waitEvent(const QString& method, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    do {
        readAvailable();
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if (it->value("method").toString() == method) {
                const QJsonObject params = it->value("params").toObject();
                events_.erase(it);
                return params;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{fromBrowser_, POLLIN, 0};
        ::poll(&p, 1, 5);
    } while (clock.elapsed() < timeoutMs);
    return std::nullopt;
}

std::optional<QJsonValue> Chromium::eval(const QString& js, int timeoutMs) {
    // With awaitPromise set, a promise is resolved before the reply. With returnByValue set, the
    // result comes back as plain JSON instead of an object handle.
    const auto r =
        call("Runtime.evaluate",
             {{"expression", js}, {"awaitPromise", true}, {"returnByValue", true}}, timeoutMs);
    // A script that throws gives a result with exceptionDetails, which is treated the same as
    // having no answer.
    if (!r || r->contains("exceptionDetails")) {
        return std::nullopt;
    }
    return r->value("result").toObject().value("value");
}

bool Chromium::waitTrue(const QString& js, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Each try has its own 5 s limit, so the last try can run past timeoutMs by up to that
        // much.
        const auto v = eval(js, 5000);
        if (v && v->toBool()) {
            return true;
        }
        QElapsedTimer pause;
        pause.start();
        // Keeps the event loop running for 50 ms between tries, so the server goes on serving
        // while the page updates.
        while (pause.elapsed() < 50) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    return false;
}
