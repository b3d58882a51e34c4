#pragma once

#include <QString>

namespace velmora::VLButtonText {

// A button's text as written: an ampersand ("Open AI & Modes") is no
// mnemonic marker.
inline QString literal(QString text) {
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace velmora::VLButtonText
