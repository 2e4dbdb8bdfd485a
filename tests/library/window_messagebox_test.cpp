// The program's message boxes: real QMessageBox texts, titles and answers,
// the non-blocking variant, and the answerer that tests install.
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "window_fixture.h"

namespace libtest {
namespace {

// Button texts stay empty for buttons the box does not have.
struct Seen {
    QString title, text, yes, no, ok;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Records the box and clicks `button` on it.
std::unique_ptr<ModalAnswer> answerBox(Seen& seen, QMessageBox::StandardButton button) {
    // seen is captured by reference, so it must outlive the returned ModalAnswer. Everything is
    // read before the click, because the click closes the box.
    return ModalAnswer::on<QMessageBox>([&seen, button](QMessageBox* box) {
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        auto textOf = [box](QMessageBox::StandardButton b) {
            // button() gives null for a standard button the box lacks, which makes textOf return
            // an empty string that the tests check for.
            return box->button(b) ? box->button(b)->text() : QString();
        };
        seen.yes = textOf(QMessageBox::Yes);
        seen.no = textOf(QMessageBox::No);
        seen.ok = textOf(QMessageBox::Ok);
        // Clicking ends the box's nested loop, so the blocking MessageBox call returns the answer
        // for this button.
        box->button(button)->click();
    });
}

TEST(MessageBoxTest, ConfirmationAsksYesOrNoInOurWords) {
    // A leftover answerer would bypass the real QMessageBox this test inspects.
    ASSERT_FALSE(MessageBox::hasAnswerer());
    for (auto [click, expected] : {std::pair{QMessageBox::Yes, MessageBox::Answer::Yes},
                                   std::pair{QMessageBox::No, MessageBox::Answer::No}}) {
        Seen seen;
        // A fresh ModalAnswer for each iteration; the previous one is destroyed with its loop
        // scope.
        auto answer = answerBox(seen, click);
        EXPECT_EQ(MessageBox::confirm(nullptr, QStringLiteral("删除a.wav ?")), expected);
        ASSERT_TRUE(answer->done());
        EXPECT_EQ(seen.title, QStringLiteral("确认"));
        EXPECT_EQ(seen.text, QStringLiteral("删除a.wav ?"));
        EXPECT_EQ(seen.yes, QStringLiteral("是(&Y)"));
        EXPECT_EQ(seen.no, QStringLiteral("否(&N)"));
        // A confirmation offers only Yes and No.
        EXPECT_TRUE(seen.ok.isEmpty());
        EXPECT_EQ(seen.icon, QMessageBox::Question);
    }
}

TEST(MessageBoxTest, InformationAndErrorHaveOneOkButton) {
    Seen info;
    auto a = answerBox(info, QMessageBox::Ok);
    MessageBox::information(nullptr, QStringLiteral("没有找到标记的音频文件！"));
    ASSERT_TRUE(a->done());
    EXPECT_EQ(info.title, QStringLiteral("信息"));
    EXPECT_EQ(info.ok, QStringLiteral("确定"));
    EXPECT_TRUE(info.yes.isEmpty());
    EXPECT_EQ(info.icon, QMessageBox::Information);

    Seen error;
    auto b = answerBox(error, QMessageBox::Ok);
    MessageBox::error(nullptr, QStringLiteral("写入流出错"));
    ASSERT_TRUE(b->done());
    EXPECT_EQ(error.title, QStringLiteral("错误"));
    EXPECT_EQ(error.ok, QStringLiteral("确定"));
    EXPECT_EQ(error.icon, QMessageBox::Critical);

    Seen question;
    auto c = answerBox(question, QMessageBox::No);
    // informationYesNo keeps the information title but offers Yes and No, and the click on No
    // comes back as Answer::No.
    EXPECT_EQ(MessageBox::informationYesNo(nullptr, QStringLiteral("删除标记的音频文件 (3)？")),
              MessageBox::Answer::No);
    EXPECT_EQ(question.title, QStringLiteral("信息"));
    EXPECT_EQ(question.yes, QStringLiteral("是(&Y)"));
}

// Real boxes closed as a user closes them: Escape, or the window's close
// (what the window manager's close button and Alt+F4 send).
TEST(MessageBoxTest, ClosingARealBoxAnswersClosedOnlyWhereTheBoxAllowsIt) {
    enum class How { Escape, Close, Yes, No };
    using A = MessageBox::Answer;
    // With closable true the question goes through ask, where Escape and close give Closed.
    // Otherwise it goes through confirm, where the same actions give No.
    const struct {
        bool closable;
        How how;
        A expected;
    } cases[] = {
        {true, How::Escape, A::Closed}, {true, How::Close, A::Closed}, {true, How::Yes, A::Yes},
        {true, How::No, A::No},         {false, How::Escape, A::No},   {false, How::Close, A::No},
        {false, How::Yes, A::Yes},
    };
    for (const auto& c : cases) {
        // The case index, from pointer difference, labels failures.
        const int at = static_cast<int>(&c - cases);
        // how is copied into the lambda because the lambda runs later, inside the box's nested
        // loop.
        auto answer = ModalAnswer::on<QMessageBox>([how = c.how](QMessageBox* box) {
            switch (how) {
                case How::Escape: {
                    // The key press goes straight to the box, as a keyboard would deliver it.
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(box, &press);
                    break;
                }
                case How::Close:
                    box->close();
                    break;
                case How::Yes:
                    box->button(QMessageBox::Yes)->click();
                    break;
                case How::No:
                    box->button(QMessageBox::No)->click();
                    break;
            }
        });
        const QString text = QStringLiteral("你要使用双声道录音？");
        const A got =
            c.closable ? MessageBox::ask(nullptr, text) : MessageBox::confirm(nullptr, text);
        // Proves a real box appeared and was acted on, so the answer did not come from an
        // answerer.
        ASSERT_TRUE(answer->done()) << at;
        EXPECT_EQ(got, c.expected) << "case " << at;
    }
}

// The non-blocking box returns before anyone answers: no nested event loop.
TEST(MessageBoxTest, NonBlockingErrorReturnsAtOnce) {
    // The owner is shown; the box is then looked up as its child.
    QWidget owner;
    owner.show();
    // The call returns while the box is still open and visible, which the checks below rely on.
    MessageBox::errorNonBlocking(&owner, QStringLiteral("保存数据到磁盘出错。"));
    auto* box = owner.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("保存数据到磁盘出错。"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("错误"));
    EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    // The QPointer turns null once the box is deleted.
    QPointer<QMessageBox> guard(box);
    box->button(QMessageBox::Ok)->click();
    // A deferred delete waits in the event queue; sending posted DeferredDelete events now lets
    // the test see the deletion without running an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the box frees itself when closed";
}

TEST(MessageBoxTest, AnAnswererReplacesTheRealBoxes) {
    std::vector<MessageBox::Request> seen;
    {
        // Every request gets No, including the non-blocking one and the plain one, but each is
        // still recorded.
        ScopedMessageAnswerer answerer([&](const MessageBox::Request& r) {
            seen.push_back(r);
            return MessageBox::Answer::No;
        });
        EXPECT_EQ(MessageBox::confirm(nullptr, QStringLiteral("q")), MessageBox::Answer::No);
        MessageBox::errorNonBlocking(nullptr, QStringLiteral("e"), QStringLiteral("标题"));
        MessageBox::plain(nullptr, QStringLiteral("p"));
    }
    // The answerer lasts only for its block.
    EXPECT_FALSE(MessageBox::hasAnswerer());
    ASSERT_EQ(seen.size(), 3u);
    // The blocking flag separates confirm from errorNonBlocking; plain has no icon and only Ok.
    EXPECT_TRUE(seen[0].blocking);
    EXPECT_EQ(seen[1].title, QStringLiteral("标题"));
    EXPECT_FALSE(seen[1].blocking);
    EXPECT_EQ(seen[1].icon, MessageBox::Icon::Error);
    EXPECT_EQ(seen[2].icon, MessageBox::Icon::None);
    EXPECT_EQ(seen[2].buttons, MessageBox::Buttons::Ok);
}

// A stand-in cannot answer what the real box never could: closing a box
// that takes it as No, a button the box does not have, an awaited answer
// from a box nobody waits for.
TEST(MessageBoxTest, AnAnswererGetsOnlyAnswersARealBoxCanGive) {
    using A = MessageBox::Answer;
    // Each case pairs what the answerer says with the answer the real box could give. For example,
    // Closed for confirm becomes No, and Ok for ask becomes Closed.
    const QString t = QStringLiteral("q");
    const struct {
        A said;
        std::function<A()> ask;
        A expected;
    } cases[] = {
        {A::Closed, [&] { return MessageBox::confirm(nullptr, t); }, A::No},
        {A::Closed, [&] { return MessageBox::informationYesNo(nullptr, t); }, A::No},
        {A::Closed, [&] { return MessageBox::ask(nullptr, t); }, A::Closed},
        {A::Ok, [&] { return MessageBox::ask(nullptr, t); }, A::Closed},
        {A::Ok, [&] { return MessageBox::confirm(nullptr, t); }, A::No},
        {A::Yes, [&] { return MessageBox::confirm(nullptr, t); }, A::Yes},
        {A::Yes,
         [&] {
             // A blocking Ok-only box turns the answerer's Yes into Ok.
             return MessageBox::show(
                 {nullptr, t, t, MessageBox::Icon::Error, MessageBox::Buttons::Ok, true});
         },
         A::Ok},
        {A::Ok,
         [&] {
             // The same box as non-blocking gives Closed even though the answerer said Ok.
             return MessageBox::show(
                 {nullptr, t, t, MessageBox::Icon::Error, MessageBox::Buttons::Ok, false});
         },
         A::Closed},
    };
    for (const auto& c : cases) {
        // A separate answerer for each case; c is captured by reference and is used only inside
        // this iteration.
        ScopedMessageAnswerer answerer([&](const MessageBox::Request&) { return c.said; });
        EXPECT_EQ(c.ask(), c.expected) << "case " << (&c - cases);
    }
}

}  // namespace
}  // namespace libtest
