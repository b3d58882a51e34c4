#include "VLClipboard.h"

#include "Velmora/Services/QtClipboardPasteboard.h"

namespace velmora {

void VLClipboard::copy(const QString& text) {
    QtClipboardPasteboard pasteboard;
    copy(text, pasteboard);
}

void VLClipboard::copy(const QString& text, Pasteboard& pasteboard) {
    pasteboard.clearContents();
    pasteboard.setString(text);
}

} // namespace velmora
