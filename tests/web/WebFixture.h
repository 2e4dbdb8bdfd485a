/*
 * Test base that sets up a temporary records folder and a Library on it, plus a fresh token.
 * startServer wraps the library in a WebLibrary and a WebServer that take their status from
 * status_ on each request. fetch sends raw HTTP from another thread while this thread serves.
 * login turns the token into a session cookie and a CSRF value, and onDisk reads the library back
 * as a new program would.
 */
#pragma once
// A records folder with a few recordings in its library, served on a free
// port of 127.0.0.1 by the real web server.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

#include "library/Library.h"
#include "tests/support/TestWav.h"
#include "tests/web/RawHttp.h"
#include "web/WebAuth.h"
#include "web/WebServer.h"

class WebFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        QDir(tmp_.path()).mkdir("records");
        library_ = std::make_unique<Library>(recordsDir());
        token_ = web::makeSecret();
    }

    void TearDown() override {
        // The server holds a reference to *webLibrary_, so it must be destroyed first.
        server_.reset();
        webLibrary_.reset();
    }

    QString recordsDir() const { return tmp_.filePath("records"); }

    // A recording of `samples` bytes (distinct per name), listed in the library.
    QByteArray addRecording(const QString& name, int samples = 4000, int channel = 0) {
        QByteArray s(samples, '\0');
        for (int i = 0; i < samples; ++i) {
            // The bytes depend on the name's length. For the 19-character name
            // "20261213-120000.wav", i=0 gives 247 and i=1 gives 254.
            s[i] = static_cast<char>((i * 7 + name.size() * 13) & 0xff);
        }
        EXPECT_TRUE(writeTestWav(QDir(recordsDir()).filePath(name), s));
        EXPECT_TRUE(library_->AddEntry(name, "2026-12-13", "12:00:00", "00:00:01", channel));
        return testWavBytes(s);
    }

    void startServer(web::WebOptions options = {}) {
        // Each save the server asks for is counted in saves_ and written to the database file.
        webLibrary_ = std::make_unique<web::WebLibrary>(*library_, [this] {
            ++saves_;
            library_->SaveDatabase();
        });
        options.token = token_;
        server_ = std::make_unique<web::WebServer>(
            *webLibrary_, [this] { return status_; }, options);
        server_->accessLog = [this](const QString& line) { log_ << line; };
        QString error;
        ASSERT_TRUE(server_->start(&error)) << error.toStdString();
    }

    RawResponse fetch(const QByteArray& request, int timeoutMs = 10000,
                      const QByteArray& untilText = {}) {
        const quint16 port = server_->port();
        // rawExchange runs on a worker thread while this thread pumps the server's event loop;
        // calling it directly would leave the server unable to answer.
        return whileServing<RawResponse>(
            [=] { return rawExchange(port, request, timeoutMs, untilText); }, timeoutMs);
    }

    // Opens a session with the token: its cookie header and anti-forgery value.
    struct Login {
        QByteArray cookie;  // "Cookie: mg_session=...\r\n"
        QByteArray csrf;
    };
    Login login() {
        // The token login must answer with a 303 redirect that sets a cookie. Only the part before
        // the first ';' is kept for the Cookie header.
        const RawResponse r = fetch(getRequest("/?token=" + token_));
        EXPECT_EQ(r.status, 303);
        const QByteArray set = r.header("set-cookie");
        Login l;
        l.cookie = "Cookie: " + set.left(set.indexOf(';')) + "\r\n";
        const RawResponse s = fetch(getRequest("/api/session", l.cookie));
        l.csrf = QJsonDocument::fromJson(s.body).object().value("csrf").toString().toLatin1();
        EXPECT_FALSE(l.csrf.isEmpty());
        return l;
    }

    QJsonObject json(const RawResponse& r) { return QJsonDocument::fromJson(r.body).object(); }

    // The library as a fresh program would load it from the folder.
    std::vector<LibraryEntry> onDisk() {
        Library fresh(recordsDir());
        EXPECT_TRUE(fresh.LoadDatabase());
        return fresh.entries();
    }

    QTemporaryDir tmp_;
    std::unique_ptr<Library> library_;
    std::unique_ptr<web::WebLibrary> webLibrary_;
    std::unique_ptr<web::WebServer> server_;
    QByteArray token_;
    web::LiveStatus status_;
    QStringList log_;
    int saves_ = 0;
};
