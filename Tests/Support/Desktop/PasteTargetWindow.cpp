/*
 * Drives one text field from commands on standard input and answers on standard output. Bytes that
 * arrive are gathered in pending_, cut at newlines and run one by one through handle(), while
 * signals and events of the field and window are turned into lines by report(). Both go through
 * the GUI thread's event loop, so lines caused by a command can come before its own answer: "field
 * abc" on an empty field gives "TEXT abc" and then "OK".
 */
#include "PasteTargetWindow.h"

#include "Support/EventLoopWait.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QVBoxLayout>
#include <QWindow>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace dantrel::test {

PasteTargetWindow::PasteTargetWindow()
    : field_(new QLineEdit(this)), input_(STDIN_FILENO, QSocketNotifier::Read) {
    setWindowTitle(QString::fromLatin1(windowTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(field_);
    // textChanged also fires for setText(), so text set by a command is reported just like typed
    // or pasted text.
    connect(field_, &QLineEdit::textChanged, this,
            [](const QString& text) { report("TEXT " + text.toUtf8()); });
    connect(field_, &QLineEdit::returnPressed, this,
            [this] { report("RETURN " + field_->text().toUtf8()); });
    connect(&input_, &QSocketNotifier::activated, this, &PasteTargetWindow::readCommands);
    // The filter sees a key press before the field does, whether or not the field then uses the
    // key.
    field_->installEventFilter(this);
}

// Returns 1 when the window is not exposed in time, else the event loop's exit code.
int PasteTargetWindow::run() {
    // The name the desktop knows this application by (its window class).
    if (const QString name = qEnvironmentVariable(applicationNameVariable); !name.isEmpty()) {
        // This has to come before show(), because the window class is set when the native window
        // is created.
        QApplication::setApplicationName(name);
    }
    show();
    field_->setFocus();
    // windowHandle() is null until the native window exists, hence the check before asking for
    // exposure.
    if (!runEventLoopUntil([this] { return windowHandle() && windowHandle()->isExposed(); })) {
        return 1;
    }
    report("READY " + QByteArray::number(winId()) + ' ' +
           QByteArray::number(QApplication::applicationPid()));
    return QApplication::exec();
}

void PasteTargetWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        report(isActiveWindow() ? "ACTIVE" : "INACTIVE");
    }
    QWidget::changeEvent(event);
}

bool PasteTargetWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Other modifiers, such as the keypad flag, are masked out. For Ctrl+Shift+V the presses
        // of Ctrl and Shift are dropped as modifierAlone, and the press of V gives one line, "KEY
        // Ctrl+Shift+V".
        const Qt::KeyboardModifiers modifiers =
            key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        const bool modifierAlone = key->key() == Qt::Key_Control || key->key() == Qt::Key_Shift ||
                                   key->key() == Qt::Key_Alt;
        if (modifiers != Qt::NoModifier && !modifierAlone) {
            report("KEY " + QKeySequence(QKeyCombination(modifiers, Qt::Key(key->key())))
                                .toString(QKeySequence::PortableText)
                                .toUtf8());
        }
    }
    // Passing the event on lets the field still act on the key, so a paste gives its KEY line
    // first and its TEXT line after.
    return QWidget::eventFilter(watched, event);
}

void PasteTargetWindow::readCommands() {
    char buffer[4096];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // Zero means the other end closed the pipe. A descriptor at its end stays readable, so the
    // notifier is switched off to keep it from firing again and again.
    if (count <= 0) {
        input_.setEnabled(false);
        QApplication::quit();
        return;
    }
    // One read may hold several commands or part of one: after "deselect\nfie" the first is
    // handled and "fie" waits in pending_ for the rest.
    pending_.append(buffer, count);
    qsizetype end = 0;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray command = pending_.left(end);
        pending_.remove(0, end + 1);
        handle(command);
    }
}

void PasteTargetWindow::handle(const QByteArray& command) {
    // Only the first space splits, so the argument of "field a b" is "a b". Without a space the
    // argument is empty.
    const qsizetype space = command.indexOf(' ');
    const QByteArray verb = space < 0 ? command : command.left(space);
    const QByteArray argument = space < 0 ? QByteArray() : command.mid(space + 1);
    QClipboard* clipboard = QApplication::clipboard();
    if (verb == "offer-clipboard") {
        auto* data = new QMimeData;
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(Qt::red);
        data->setImageData(image);
        data->setText(QString::fromLatin1(earlierClipboardText));
        // The clipboard takes ownership of data.
        clipboard->setMimeData(data);
        report("OFFERED");
    } else if (verb == "report-clipboard") {
        const QMimeData* data = clipboard->mimeData();
        // Without an image on the clipboard the cast gives a null QImage, reported as "0x0"; the
        // image offered above gives "7x5".
        const QImage image = qvariant_cast<QImage>(data->imageData());
        const QJsonObject answer{
            {QStringLiteral("text"), data->text()},
            {QStringLiteral("formats"), QJsonArray::fromStringList(data->formats())},
            {QStringLiteral("image"),
             QStringLiteral("%1x%2").arg(image.width()).arg(image.height())},
        };
        report("CLIPBOARD " + QJsonDocument(answer).toJson(QJsonDocument::Compact));
    } else if (verb == "field") {
        field_->setText(QString::fromUtf8(argument));
        report("OK");
    } else if (verb == "select") {
        // value() gives an empty array for a missing number, which toInt() turns into 0.
        const QList<QByteArray> range = argument.split(' ');
        field_->setSelection(range.value(0).toInt(), range.value(1).toInt());
        report("OK");
    } else if (verb == "password") {
        // The echo mode stays on Password for later commands too. It hides the text on screen
        // only: the TEXT line still carries it in full.
        field_->setEchoMode(QLineEdit::Password);
        field_->setText(QString::fromUtf8(argument));
        field_->selectAll();
        report("OK");
    } else if (verb == "deselect") {
        field_->deselect();
        report("OK");
    } else if (verb == "report-primary") {
        report("PRIMARY " + clipboard->text(QClipboard::Selection).toUtf8());
    } else if (verb == "primary") {
        clipboard->setText(QString::fromUtf8(argument), QClipboard::Selection);
        report("OK");
    } else if (verb == "freeze") {
        // The answer has to go out before the sleep. While this thread sleeps no event is served,
        // including requests for a clipboard or selection this process owns.
        report("FROZEN");
        std::this_thread::sleep_for(std::chrono::milliseconds(argument.toInt()));
    } else if (verb == "quit") {
        QApplication::quit();
    }
}

// Standard output is buffered in blocks when it is a pipe, so without the flush a line could stay
// here while the reader waits for it.
void PasteTargetWindow::report(const QByteArray& line) {
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

} // namespace dantrel::test
