// About box: texts, links through the desktop, closing.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "app/dialogs/GoWebsite.h"
#include "app/dialogs/TfmAbout.h"
#include "dialogs_fakehost.h"

namespace {

// Receives the URLs the desktop would have opened.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Holds one entry per desktop open request, in the order the requests arrived.
    QList<QUrl> opened;
    // The handler is registered by slot name, so open must stay a slot taking a const QUrl&. While
    // this object lives, QDesktopServices::openUrl calls it for these schemes instead of launching
    // anything.
    UrlCatcher() {
        for (const char* scheme : {"http", "https", "mailto"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
        }
    }
    // Unregisters the handlers so no later test reaches a destroyed catcher. The catcher must
    // therefore outlive every click that opens a link.
    ~UrlCatcher() override {
        for (const char* scheme : {"http", "https", "mailto"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Builds the box twice, so the texts, font, colours and places must come from construction alone,
// not only from the first showing.
TEST(AboutBox, TextsAndPlacesAreTheSameAtEachShowing) {
    for (int showing = 0; showing < 2; ++showing) {
        TfmAbout box;
        EXPECT_EQ(box.objectName(), "fmAbout");
        EXPECT_EQ(box.windowTitle(), "关于");
        EXPECT_EQ(child<QWidget>(&box, "client")->size(), QSize(321, 201));
        EXPECT_EQ(child<QGroupBox>(&box, "GroupBox1")->title(), "");
        auto* name = child<QLabel>(&box, "Label6");
        EXPECT_EQ(name->text(), "Morrigalstane");
        EXPECT_EQ(name->font().pixelSize(), 19);
        EXPECT_EQ(name->palette().color(QPalette::WindowText), QColor(0x45, 0x5D, 0x52));
        EXPECT_EQ(name->pos(), QPoint(11, 10));
        // Whole name visible, the version beside it, not over it.
        EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(name->text()));
        auto* version = child<QLabel>(&box, "Label1");
        EXPECT_EQ(version->text(), " 1.0 版");
        EXPECT_TRUE(version->font().bold());
        EXPECT_EQ(version->palette().color(QPalette::WindowText), QColor(0x45, 0x5D, 0x52));
        // The version must start at x 131 or after the name's right edge, whichever is further
        // right. With the name at x 11 and a right edge of 140, for example, the lower bound
        // becomes 140.
        EXPECT_GE(version->x(), std::max(131, name->geometry().right()));
        // 216 is where Image1 starts (checked below), so the version may not overlap the logo.
        EXPECT_LT(version->geometry().right(), 216) << "clear of the logo";
        EXPECT_EQ(child<QLabel>(&box, "Label2")->text(), "我们欢迎任何意见和建议！");
        EXPECT_EQ(child<QPushButton>(&box, "btnWeb")->text(), "网址");
        // Each link button carries its target in its tooltip. The link test below expects the same
        // constant to reach the desktop.
        EXPECT_EQ(child<QPushButton>(&box, "btnWeb")->toolTip(), kMakerWebSite);
        EXPECT_EQ(child<QPushButton>(&box, "btnMail")->text(), "发邮件");
        EXPECT_EQ(child<QPushButton>(&box, "btnMail")->toolTip(), kMakerMailLink);
        EXPECT_EQ(child<QPushButton>(&box, "Button1")->geometry(), QRect(245, 176, 75, 25));
        EXPECT_EQ(child<QLabel>(&box, "Image1")->pos(), QPoint(216, 11));
    }
}

TEST(AboutBox, LinksGoToTheDesktopAndTheBoxStaysOpen) {
    UrlCatcher catcher;
    TfmAbout box;
    bool seen = false;
    onNextModal(
        [&](QDialog* shown) {
            // The web button must hold focus when the modal box opens.
            EXPECT_EQ(shown->focusWidget(), child<QPushButton>(shown, "btnWeb"));
            child<QPushButton>(shown, "btnWeb")->click();
            child<QPushButton>(shown, "btnMail")->click();
            // A link click must neither close the box nor end its modality.
            EXPECT_TRUE(shown->isVisible());
            EXPECT_EQ(QApplication::activeModalWidget(), shown);
            child<QPushButton>(shown, "Button1")->click();
        },
        &seen);
    // Accepted can only come from the Button1 click. If act had left the box open, onNextModal
    // would reject it and this check would fail instead of hanging.
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    ASSERT_TRUE(seen);
    // Exactly two requests arrive, web first, then mail.
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0], QUrl(kMakerWebSite));
    const QUrl mail = catcher.opened[1];
    EXPECT_EQ(mail.scheme(), "mailto");
    // Only the scheme, a non-empty address and the subject query are pinned, not the address
    // itself.
    EXPECT_FALSE(mail.path().isEmpty());
    EXPECT_EQ(mail.query(), "subject=Morrigalstane");
}

// showAbout opens and runs its own modal box. Closing it through close() must end it, and seen
// proves the box really was found open.
TEST(AboutBox, ShowAboutClosesByTitleBar) {
    bool seen = false;
    onNextModal(
        [](QDialog* shown) {
            EXPECT_EQ(shown->objectName(), "fmAbout");
            shown->close();
            EXPECT_FALSE(shown->isVisible());
        },
        &seen);
    TfmAbout::showAbout();
    EXPECT_TRUE(seen);
}

// A URL containing a space and a query must arrive with its host, its path "/a b" and its query
// "x=1" unchanged.
TEST(GoWebsiteLink, HandsTheUrlUnchanged) {
    UrlCatcher catcher;
    GoWebsite(QStringLiteral("https://www.kestrowmalin.com/a b?x=1"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0].host(), "www.kestrowmalin.com");
    EXPECT_EQ(catcher.opened[0].path(), "/a b");
    EXPECT_EQ(catcher.opened[0].query(), "x=1");
}

}  // namespace

#include "dialogs_about_test.moc"
