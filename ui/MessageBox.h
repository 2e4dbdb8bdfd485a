#pragma once
// The program's message boxes. Every box goes through one function, so tests
// can answer it by installing an answerer; without one the real QMessageBox
// is shown.
#include <QCoreApplication>
#include <QString>
#include <functional>

class QWidget;

class MessageBox {
    Q_DECLARE_TR_FUNCTIONS(MessageBox)

public:
    enum class Icon { None, Information, Question, Warning, Error };
    enum class Buttons { Ok, YesNo };
    // Closed: the box went away without a button (Escape, title-bar close).
    enum class Answer { Ok, Yes, No, Closed };

    struct Request {
        QWidget* parent = nullptr;
        QString title;
        QString text;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        bool blocking = true;  // false: shown with open(), the answer is not awaited
        // Escape and the window's close answer Closed. Otherwise a Yes/No box
        // takes them as No, and a box with OK as OK.
        bool closable = false;
    };
    using Answerer = std::function<Answer(const Request&)>;

    // Installs the answerer used instead of real boxes; an empty one restores
    // them. An answer a real box cannot give is taken as the one it would.
    static void setAnswerer(Answerer answerer);
    static bool hasAnswerer();

    static Answer show(const Request& request);

    // Question with Yes and No, title "确认".
    static Answer confirm(QWidget* parent, const QString& text);
    // As confirm, but closing the box is an answer of its own (Closed).
    static Answer ask(QWidget* parent, const QString& text);
    // Information with OK, title "信息".
    static void information(QWidget* parent, const QString& text);
    // Information box asking Yes or No, title "信息".
    static Answer informationYesNo(QWidget* parent, const QString& text);
    // Error icon and OK.
    // An empty title: "错误".
    static void error(QWidget* parent, const QString& text, const QString& title = {});
    // A failure the program did not expect to handle locally (file errors,
    // conversion errors): error icon, OK, the application's name as title.
    static void applicationError(QWidget* parent, const QString& text);
    // A box with the application's name as title, no icon, OK.
    static void plain(QWidget* parent, const QString& text);
    // Shows an error without waiting for it: no nested event loop, so code that
    // must not be re-entered (the recording path) can report and go on.
    static void errorNonBlocking(QWidget* parent, const QString& text, const QString& title = {});

    // In the interface language.
    static QString confirmTitle();  // "确认"
    static QString infoTitle();     // "信息"
    static QString errorTitle();    // "错误"
    static QString yesText();       // "是(&Y)"
    static QString noText();        // "否(&N)"
    static QString okText();        // "确定"

    // The application's title (its taskbar text): the title of the boxes
    // above and the notification-area hint. Kept apart from Qt's display
    // name, which Qt would append to every window's caption.
    static QString applicationTitle();
    static void setApplicationTitle(const QString& title);
};

// Installs an answerer for the lifetime of a scope (tests).
class ScopedMessageAnswerer {
public:
    explicit ScopedMessageAnswerer(MessageBox::Answerer answerer) {
        MessageBox::setAnswerer(std::move(answerer));
    }
    ~ScopedMessageAnswerer() { MessageBox::setAnswerer({}); }
    ScopedMessageAnswerer(const ScopedMessageAnswerer&) = delete;
    ScopedMessageAnswerer& operator=(const ScopedMessageAnswerer&) = delete;
};
