#pragma once

#include <QString>

#include <cstdint>

namespace velmora {

// What one child process of the batch runtime left behind.
struct FasterWhisperCommandOutput {
    // The exit status, or the signal's number when a signal ended the child.
    std::int32_t terminationStatus = 0;
    // Everything written to standard output, decoded as UTF-8 with U+FFFD in
    // place of each invalid sequence.
    QString standardOutput;
    // Everything written to standard error, decoded the same way.
    QString standardError;

    bool operator==(const FasterWhisperCommandOutput&) const = default;
};

} // namespace velmora
