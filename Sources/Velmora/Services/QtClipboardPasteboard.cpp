/*
 * Adapts Qt's clipboard to the pasteboard contract, reading and writing the mode chosen at
 * construction, while the primary selection methods address the selection directly. Reads copy the
 * data out of Qt's object, so a saved list can be handed back to writeItems() after the clipboard
 * has changed.
 */
#include "QtClipboardPasteboard.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include <memory>

namespace velmora {
namespace {

// What the X selection protocol offers beside the data (the list of forms,
// the owner's timestamp, batch and clipboard-manager requests): never
// content to keep.
bool isSelectionProtocolTarget(const QString& type) {
    static const QStringList targets{
        QStringLiteral("TARGETS"),         QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"),       QStringLiteral("SAVE_TARGETS"),
        QStringLiteral("DELETE"),          QStringLiteral("INSERT_SELECTION"),
        QStringLiteral("INSERT_PROPERTY"),
    };
    // The match is exact and case-sensitive, so MIME types such as text/plain pass through.
    return targets.contains(type);
}

} // namespace

QtClipboardPasteboard::QtClipboardPasteboard(QClipboard::Mode mode) : mode_(mode) {}

std::optional<QString> QtClipboardPasteboard::string() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode_);
    // Without text the result is nullopt, which callers can tell apart from a text that is present
    // but empty.
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    return data->text();
}

QList<PasteboardItemData> QtClipboardPasteboard::items() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode_);
    if (data == nullptr) {
        return {};
    }
    PasteboardItemData item;
    for (const QString& type : data->formats()) {
        if (!isSelectionProtocolTarget(type)) {
            item.append({type, data->data(type)});
        }
    }
    // A clipboard offering nothing but protocol targets gives an empty list, not a list with one
    // empty item.
    if (item.isEmpty()) {
        return {};
    }
    return {item};
}

void QtClipboardPasteboard::clearContents() {
    QGuiApplication::clipboard()->clear(mode_);
}

void QtClipboardPasteboard::setString(const QString& text) {
    QGuiApplication::clipboard()->setText(text, mode_);
}

void QtClipboardPasteboard::writeItems(const QList<PasteboardItemData>& items) {
    auto data = std::make_unique<QMimeData>();
    for (const PasteboardItemData& item : items) {
        for (const auto& [type, bytes] : item) {
            // Keeps the first value: from items {text/plain: a} and {text/plain: b, text/html: c},
            // the clipboard gets text/plain a and text/html c.
            if (!data->hasFormat(type)) {
                data->setData(type, bytes);
            }
        }
    }
    // An empty list, or items without any form, clears the clipboard instead of offering data with
    // no types.
    if (data->formats().isEmpty()) {
        clearContents();
        return;
    }
    // The clipboard takes ownership of the data, hence release(); on the early return above the
    // unique_ptr still frees it.
    QGuiApplication::clipboard()->setMimeData(data.release(), mode_);
}

bool QtClipboardPasteboard::setPrimarySelection(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Checked first because Qt ignores a Selection write where the mode is unsupported, and true
    // would then report a write that never happened.
    if (!clipboard->supportsSelection()) {
        return false;
    }
    clipboard->setText(text, QClipboard::Selection);
    return true;
}

std::optional<QString> QtClipboardPasteboard::primarySelection() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) {
        return std::nullopt;
    }
    const QMimeData* data = clipboard->mimeData(QClipboard::Selection);
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    return data->text();
}

bool QtClipboardPasteboard::holdsPrimarySelection() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard->supportsSelection() && clipboard->ownsSelection();
}

} // namespace velmora
