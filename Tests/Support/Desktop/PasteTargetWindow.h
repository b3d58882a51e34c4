#pragma once

#include <QByteArray>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QWidget>

namespace dantrel::test {

// The other application of the insertion tests: a window with one text
// field, run in a process of its own. It reports on its standard output what
// a user would see ("READY <window> <pid>", "ACTIVE" and "INACTIVE" as its
// window gains and loses the front, "TEXT <field text>",
// "RETURN <field text>", "KEY <chord>" for each key the field gets with a
// modifier held, as "Ctrl+Shift+V") and takes commands on its standard
// input:
//   offer-clipboard        put an image with the text "earlier text" on the
//                          clipboard ("OFFERED")
//   report-clipboard       "CLIPBOARD <json>" with the clipboard's text, MIME
//                          types and image size
//   field <text>           set the field's text ("OK")
//   select <start> <count> select part of it ("OK"); deselect ("OK")
//   password <text>        make the field a password field holding text, all
//                          of it selected ("OK")
//   primary <text>         own the PRIMARY selection with text ("OK")
//   report-primary         "PRIMARY <text>" with the PRIMARY selection's text
//   freeze <ms>            "FROZEN", then hang the main thread that long
//   quit
class PasteTargetWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* windowTitle = "Dantrel Paste Target";
    static constexpr const char* earlierClipboardText = "earlier text";
    // Names the application (its window class) when set.
    static constexpr const char* applicationNameVariable = "DANTREL_PASTE_TARGET_NAME";

    PasteTargetWindow();

    // Shows the window, reports READY once it is on screen and runs until
    // told to quit.
    int run();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readCommands();
    void handle(const QByteArray& command);
    static void report(const QByteArray& line);

    QLineEdit* field_;
    QSocketNotifier input_;
    QByteArray pending_;
};

} // namespace dantrel::test
