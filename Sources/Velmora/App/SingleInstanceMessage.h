#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyCommand.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// What a second launch tells the running instance: the links it was started
// with (none for a plain launch), or a hotkey command (`--hotkey press`). On
// the wire: the four bytes "DTL1", the payload's length as a 32-bit
// big-endian number, then the payload, each link followed by a zero byte; a
// hotkey command is "DTH1", the length, and the command's word, then a space
// and its launch time in decimal nanoseconds of the monotonic clock (a launch
// of an older build sends the word alone). The answer is one byte:
// acknowledged or refused; a refusal may be followed, up to the end of the
// connection, by why, as one line of UTF-8 text of at most
// maximumRefusalReasonSize bytes (a launch of an older build reads the byte
// alone). A hotkey command's launch waits for it until
// SingleInstanceGuard::answerTimeout after its launch time, and the running
// instance refuses a command it reads too late to answer by then.
class SingleInstanceMessage {
public:
    static constexpr char magic[4] = {'D', 'T', 'L', '1'};
    static constexpr char hotkeyMagic[4] = {'D', 'T', 'H', '1'};
    static constexpr qsizetype headerSize = 8;
    static constexpr qsizetype maximumPayloadSize = 64 * 1024;
    static constexpr qsizetype maximumLinkCount = 32;
    static constexpr char acknowledged = 'A';
    static constexpr char refused = 'R';
    static constexpr qsizetype maximumRefusalReasonSize = 1024;

    enum class Status {
        // More bytes are needed.
        incomplete,
        complete,
        invalid,
    };

    struct Decoded {
        Status status = Status::incomplete;
        QStringList links;
        // A hotkey command instead of links.
        std::optional<HotkeyCommand> hotkeyCommand;
        // When the hotkey command's launch began, where it says.
        std::optional<std::chrono::nanoseconds> hotkeyLaunchedAt;
        // Why an invalid message was refused, for the log.
        QString problem;
        // The bytes a complete message still needs (header and payload).
        qsizetype bytesNeeded = headerSize;
    };

    static QByteArray encode(const std::vector<std::string>& links);
    static QByteArray encodeHotkeyCommand(HotkeyCommand command);
    static QByteArray encodeHotkeyCommand(const LaunchedHotkeyCommand& command);
    // Reads one message from the start of bytes; bytes past its end make it
    // invalid.
    static Decoded decode(const QByteArray& bytes);
};

} // namespace velmora
