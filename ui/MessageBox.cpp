/*
 * Shows the program's message boxes with titles and button texts taken from tr(). Each showing
 * helper builds a Request and passes it to show. show either asks an installed answerer, whose
 * reply is narrowed to what a real box could give, or builds a ProgramBox and runs it blocking or
 * opens it non-blocking. The answerer and the application title live in function-local statics
 * shared by every call.
 */
#include "ui/MessageBox.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

QString MessageBox::confirmTitle() {
    return tr("确认");
}
QString MessageBox::infoTitle() {
    return tr("信息");
}
QString MessageBox::errorTitle() {
    return tr("错误");
}
QString MessageBox::yesText() {
    return tr("是(&Y)");
}
QString MessageBox::noText() {
    return tr("否(&N)");
}
QString MessageBox::okText() {
    return tr("确定");
}

namespace {

// Made on first use and shared by every call; it stays empty until setApplicationTitle is called.
QString& applicationTitleSlot() {
    static QString title;
    return title;
}

MessageBox::Answerer& answererSlot() {
    static MessageBox::Answerer answerer;
    return answerer;
}

// Error maps to Qt's Critical; None, and any value not listed, gives NoIcon.
QMessageBox::Icon qtIcon(MessageBox::Icon icon) {
    switch (icon) {
        case MessageBox::Icon::Information:
            return QMessageBox::Information;
        case MessageBox::Icon::Question:
            return QMessageBox::Question;
        case MessageBox::Icon::Warning:
            return QMessageBox::Warning;
        case MessageBox::Icon::Error:
            return QMessageBox::Critical;
        case MessageBox::Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// -1 matches no standard button, so answerOf maps it to Closed.
constexpr int kClosedCode = -1;

// The program's box. Without a shown owner (the boxes at start-up) it is
// centred on the screen; Qt would leave that to the window manager, which
// puts it in a corner. A closable box ends without a button on Escape and on
// the window's close, which QMessageBox would turn into a click on No.
class ProgramBox : public QMessageBox {
public:
    explicit ProgramBox(const MessageBox::Request& r)
        : QMessageBox(qtIcon(r.icon), r.title, r.text, QMessageBox::NoButton, r.parent),
          closable_(r.closable) {}

protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);  // settles the size
        // Only a box with no owner, or a hidden one, is centred here; a shown owner leaves
        // placement to Qt.
        if ((parentWidget() == nullptr || !parentWidget()->isVisible()) && screen() != nullptr) {
            const QRect area = screen()->availableGeometry();
            move(area.x() + (area.width() - width()) / 2,
                 area.y() + (area.height() - height()) / 2);
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (closable_ && e->matches(QKeySequence::Cancel)) {
            done(kClosedCode);
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (!closable_) {
            QMessageBox::closeEvent(e);
            return;
        }
        e->accept();
        // Only a visible box is ended, so a close event on a hidden box does not call done.
        if (isVisible()) {
            done(kClosedCode);
        }
    }

private:
    bool closable_;
};

// Builds the box with our own button texts (the platform's would be English).
QMessageBox* makeBox(const MessageBox::Request& r) {
    auto* box = new ProgramBox(r);
    if (r.buttons == MessageBox::Buttons::YesNo) {
        box->addButton(QMessageBox::Yes)->setText(MessageBox::yesText());
        box->addButton(QMessageBox::No)->setText(MessageBox::noText());
        // Yes is the default button, so Enter answers Yes.
        box->setDefaultButton(QMessageBox::Yes);
    } else {
        box->addButton(QMessageBox::Ok)->setText(MessageBox::okText());
    }
    return box;
}

MessageBox::Answer answerOf(int result) {
    switch (result) {
        case QMessageBox::Yes:
            return MessageBox::Answer::Yes;
        case QMessageBox::No:
            return MessageBox::Answer::No;
        case QMessageBox::Ok:
            return MessageBox::Answer::Ok;
        default:
            return MessageBox::Answer::Closed;
    }
}

// What a real box answers when a stand-in says `a`.
MessageBox::Answer possibleAnswer(const MessageBox::Request& r, MessageBox::Answer a) {
    using A = MessageBox::Answer;
    if (!r.blocking) {
        return A::Closed;  // nobody waits for the answer
    }
    const bool yesNo = r.buttons == MessageBox::Buttons::YesNo;
    const A closing = r.closable ? A::Closed : (yesNo ? A::No : A::Ok);
    if (a == A::Closed) {
        return closing;
    }
    const bool hasButton = yesNo ? (a == A::Yes || a == A::No) : a == A::Ok;
    return hasButton ? a : closing;
}

}  // namespace

void MessageBox::setAnswerer(Answerer answerer) {
    answererSlot() = std::move(answerer);
}

// An empty Answerer counts as none, so setting one switches back to real boxes.
bool MessageBox::hasAnswerer() {
    return static_cast<bool>(answererSlot());
}

MessageBox::Answer MessageBox::show(const Request& request) {
    // With an answerer installed, no box is built; its reply passes through possibleAnswer.
    if (answererSlot()) {
        return possibleAnswer(request, answererSlot()(request));
    }
    QMessageBox* box = makeBox(request);
    if (!request.blocking) {
        // A non-blocking box deletes itself when closed, and the caller gets Closed at once.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return Answer::Closed;
    }
    // The guard turns null if the box is deleted while exec runs; the answer then comes from
    // exec's result instead of the clicked button. Deleting a null pointer does nothing.
    QPointer<QMessageBox> guard(box);
    const int result = box->exec();
    const Answer answer =
        guard ? answerOf(guard->standardButton(guard->clickedButton())) : answerOf(result);
    delete guard.data();
    return answer;
}

MessageBox::Answer MessageBox::confirm(QWidget* parent, const QString& text) {
    return show({parent, confirmTitle(), text, Icon::Question, Buttons::YesNo, true});
}

MessageBox::Answer MessageBox::ask(QWidget* parent, const QString& text) {
    Request r{parent, confirmTitle(), text, Icon::Question, Buttons::YesNo, true};
    // Unlike confirm, Escape or closing the window answers Closed instead of No.
    r.closable = true;
    return show(r);
}

void MessageBox::information(QWidget* parent, const QString& text) {
    show({parent, infoTitle(), text, Icon::Information, Buttons::Ok, true});
}

MessageBox::Answer MessageBox::informationYesNo(QWidget* parent, const QString& text) {
    return show({parent, infoTitle(), text, Icon::Information, Buttons::YesNo, true});
}

void MessageBox::error(QWidget* parent, const QString& text, const QString& title) {
    show({parent, title.isEmpty() ? errorTitle() : title, text, Icon::Error, Buttons::Ok, true});
}

void MessageBox::applicationError(QWidget* parent, const QString& text) {
    show({parent, applicationTitle(), text, Icon::Error, Buttons::Ok, true});
}

void MessageBox::plain(QWidget* parent, const QString& text) {
    show({parent, applicationTitle(), text, Icon::None, Buttons::Ok, true});
}

void MessageBox::errorNonBlocking(QWidget* parent, const QString& text, const QString& title) {
    show({parent, title.isEmpty() ? errorTitle() : title, text, Icon::Error, Buttons::Ok, false});
}

QString MessageBox::applicationTitle() {
    const QString& title = applicationTitleSlot();
    // An empty title falls back to the built-in program name.
    return title.isEmpty() ? QStringLiteral("Morrigalstane") : title;
}

void MessageBox::setApplicationTitle(const QString& title) {
    applicationTitleSlot() = title;
}
