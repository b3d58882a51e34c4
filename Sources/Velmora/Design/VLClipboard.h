#pragma once

#include <QString>

namespace velmora {

class Pasteboard;

// What every copy button calls: replaces the clipboard's contents with the
// text as plain text. (The confirming haptic of other platforms has no
// counterpart on a Linux desktop.)
class VLClipboard {
public:
    VLClipboard() = delete;

    // The desktop clipboard (the general pasteboard).
    static void copy(const QString& text);
    static void copy(const QString& text, Pasteboard& pasteboard);
};

} // namespace velmora
