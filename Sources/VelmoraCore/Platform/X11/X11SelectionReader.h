#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace velmora {

class X11Display;

// Reads the text of the X PRIMARY selection: what the user last selected in
// any X application. The selection's owner is asked for UTF-8 text (plain
// STRING when it offers no UTF-8) and given a fixed time to answer; an owner
// that is stuck, slow or gone yields none, never a wait beyond the limit.
class X11SelectionReader {
public:
    // Selections longer than this are cut (the capture keeps far less).
    static constexpr qsizetype maximumBytes = 256 * 1024;

    X11SelectionReader() = delete;

    // None without a display, without an owner, without text, or when the
    // owner does not answer within timeLimit.
    static std::optional<QString> readPrimaryText(std::chrono::milliseconds timeLimit,
                                                  const QString& displayName = {});
    // The same on a connection the caller keeps; nothing of the read is
    // left queued on it.
    static std::optional<QString> readPrimaryText(std::chrono::milliseconds timeLimit,
                                                  X11Display& connection);
};

} // namespace velmora
