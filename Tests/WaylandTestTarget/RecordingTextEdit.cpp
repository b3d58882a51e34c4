/*
 * Each reported chord goes out as a key line before the edit acts on it, so a keyboard paste
 * yields a key line and then a paste line. Both modes paste through insertFromMimeData, where the
 * paste line is written.
 */
#include "RecordingTextEdit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>

#include <cstdio>

namespace dantrel::test {
namespace {

bool isModifierKey(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

} // namespace

RecordingTextEdit::RecordingTextEdit(bool actsAsTerminal) : actsAsTerminal_(actsAsTerminal) {}

void RecordingTextEdit::report(const QJsonObject& event) {
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    // Standard output into a pipe is block-buffered, so without the flush a waiting reader would
    // not see the line yet.
    std::fflush(stdout);
}

void RecordingTextEdit::insertFromMimeData(const QMimeData* source) {
    report({{QStringLiteral("event"), QStringLiteral("paste")},
            {QStringLiteral("text"), source->text()}});
    QPlainTextEdit::insertFromMimeData(source);
}

void RecordingTextEdit::keyPressEvent(QKeyEvent* event) {
    // Otherwise pressing Ctrl and then V would report two chords instead of one.
    if (isModifierKey(event->key())) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QKeySequence chord(event->keyCombination());
    report({{QStringLiteral("event"), QStringLiteral("key")},
            {QStringLiteral("chord"), chord.toString(QKeySequence::PortableText)}});
    if (!actsAsTerminal_) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Modifiers must match exactly: Insert on the keypad also carries KeypadModifier and falls
    // through.
    if ((event->key() == Qt::Key_V && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) ||
        (event->key() == Qt::Key_Insert && modifiers == Qt::ShiftModifier)) {
        paste();
        return;
    }
    if (event->key() == Qt::Key_V && modifiers == Qt::ControlModifier) {
        // Ctrl+V is 0x16 ('V', 0x56, masked with 0x1F); insertPlainText bypasses
        // insertFromMimeData, so no paste is reported.
        insertPlainText(QString(QChar(0x16)));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace dantrel::test
