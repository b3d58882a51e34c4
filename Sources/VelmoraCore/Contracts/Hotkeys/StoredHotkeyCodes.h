#pragma once

#include <QtGlobal>

// The numbers of the stored hotkey format that the hotkey's rules compute
// with: the key code of Space and the four modifier flags of the stored
// modifier mask. KeyCodes, beside it, gives them their names and their X11
// counterparts.
namespace velmora::KeyCodes {

inline constexpr qint64 space = 49;

inline constexpr qint64 controlFlag = 262144;
inline constexpr qint64 optionFlag = 524288;
inline constexpr qint64 shiftFlag = 131072;
inline constexpr qint64 commandFlag = 1048576;

} // namespace velmora::KeyCodes
