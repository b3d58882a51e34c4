#pragma once

#include <QJsonObject>
#include <QPlainTextEdit>

namespace dantrel::test {

// A text field that reports on standard output, one JSON object a line,
// what reaches it: each paste's text exactly as the clipboard gave it
// ({"event":"paste","text":...}), each key chord other than a lone modifier
// ({"event":"key","chord":"Ctrl+V"}) and whether its window has the
// keyboard focus ({"event":"focus","focused":true}). As a terminal it
// pastes on Ctrl+Shift+V and Shift+Insert and takes Ctrl+V for a control
// character, as terminal programs do.
class RecordingTextEdit final : public QPlainTextEdit {
public:
    explicit RecordingTextEdit(bool actsAsTerminal);

    static void report(const QJsonObject& event);

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const bool actsAsTerminal_;
};

} // namespace dantrel::test
