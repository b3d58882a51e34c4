/*
 * Puts a text on a pasteboard, the general one by default, after clearing what it held.
 */
#include "VLClipboard.h"

#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"

namespace velmora {

void VLClipboard::copy(const QString& text) {
    copy(text, *Pasteboard::general());
}

void VLClipboard::copy(const QString& text, Pasteboard& pasteboard) {
    pasteboard.clearContents();
    pasteboard.setString(text);
}

} // namespace velmora
