#pragma once

#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"

#include <QClipboard>

namespace velmora {

// The desktop clipboard through Qt: one item holding every MIME type of the
// clipboard's data, in the order the owner offers them (the X selection
// protocol's own targets left out). Needs a
// QGuiApplication; main thread only.
class QtClipboardPasteboard final : public Pasteboard {
public:
    explicit QtClipboardPasteboard(QClipboard::Mode mode = QClipboard::Clipboard);

    std::optional<QString> string() const override;
    QList<PasteboardItemData> items() const override;
    void clearContents() override;
    void setString(const QString& text) override;
    // The forms of all items go into one: the desktop clipboard holds a
    // single item. A type offered by more than one item keeps the first
    // item's data.
    void writeItems(const QList<PasteboardItemData>& items) override;
    // The X PRIMARY selection (QClipboard::Selection), whatever the mode;
    // false where the platform has none.
    bool setPrimarySelection(const QString& text) override;
    std::optional<QString> primarySelection() const override;
    // Qt serves a selection this process owns from the data it was given.
    bool holdsPrimarySelection() const override;

private:
    const QClipboard::Mode mode_;
};

} // namespace velmora
