#pragma once

#include "VelmoraCore/Contracts/Insertion/PasteboardSnapshot.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velmora {

// The desktop's clipboard as the insertion code uses it. The core library
// holds no GUI code, so the real clipboard is provided by the application
// module and installed as the general pasteboard at start-up. Main thread
// only.
class Pasteboard {
public:
    Pasteboard() = default;
    virtual ~Pasteboard() = default;
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    // The clipboard's plain text; none when it holds no text.
    virtual std::optional<QString> string() const = 0;
    // Every item on the clipboard with each form of its data, in order.
    virtual QList<PasteboardItemData> items() const = 0;
    // Empties the clipboard.
    virtual void clearContents() = 0;
    // Replaces the clipboard's content with text as plain text.
    virtual void setString(const QString& text) = 0;
    // Replaces the clipboard's content with these items, all at once.
    virtual void writeItems(const QList<PasteboardItemData>& items) = 0;
    // Makes text the PRIMARY selection too (what Shift+Insert pastes in
    // xterm and urxvt). False, with nothing written, where the desktop has
    // no such selection; this default has none.
    virtual bool setPrimarySelection(const QString& text);
    // The PRIMARY selection's plain text; none where it holds no text or the
    // desktop has no such selection (this default).
    virtual std::optional<QString> primarySelection() const;
    // Whether this program itself holds the PRIMARY selection (a paste put
    // its text there, or the user selected text in one of its windows):
    // primarySelection() then answers from the program's own data, without
    // a round to the selection's owner. This default never holds it.
    virtual bool holdsPrimarySelection() const;

    // The desktop's clipboard. Until the application installs one, a
    // clipboard that holds nothing and drops what is written to it, with a
    // warning.
    static std::shared_ptr<Pasteboard> general();
    static void setGeneral(std::shared_ptr<Pasteboard> pasteboard);
};

} // namespace velmora
