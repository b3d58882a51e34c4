// A native Wayland window for the Wayland tests to type and paste into: a
// text field that reports what it receives (RecordingTextEdit), under the
// app id the tests give.
//   WaylandTestTarget --app-id foot --terminal

#include "RecordingTextEdit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonObject>
#include <QWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption appId(QStringLiteral("app-id"), QStringLiteral("The window's app id."),
                                   QStringLiteral("id"),
                                   QStringLiteral("org.dantrel.WaylandTestTarget"));
    const QCommandLineOption terminal(QStringLiteral("terminal"),
                                      QStringLiteral("Paste the way terminal programs do."));
    parser.addOptions({appId, terminal});
    parser.process(application);
    QGuiApplication::setDesktopFileName(parser.value(appId));

    dantrel::test::RecordingTextEdit edit(parser.isSet(terminal));
    edit.setWindowTitle(parser.value(appId));
    QObject::connect(&application, &QGuiApplication::focusWindowChanged, &edit,
                     [](QWindow* window) {
                         dantrel::test::RecordingTextEdit::report(
                             {{QStringLiteral("event"), QStringLiteral("focus")},
                              {QStringLiteral("focused"), window != nullptr}});
                     });
    edit.show();
    return QApplication::exec();
}
