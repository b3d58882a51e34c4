// What a second launch sends the running instance over its socket. A message
// that decodes whole must come back the same from its own encoding.
#include "Support/FuzzCheck.h"
#include "Velmora/App/SingleInstanceMessage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const SingleInstanceMessage::Decoded decoded = SingleInstanceMessage::decode(bytes);
    // The round trip is promised for complete messages only, so other inputs end here once decode
    // has survived them.
    if (decoded.status != SingleInstanceMessage::Status::complete) {
        return 0;
    }
    QByteArray again;
    // Each kind of message has its own encoder. A hotkey command is encoded without links, so the
    // check below also fails if decode ever reports a command together with links.
    if (decoded.hotkeyCommand) {
        again = SingleInstanceMessage::encodeHotkeyCommand(
            LaunchedHotkeyCommand{*decoded.hotkeyCommand, decoded.hotkeyLaunchedAt});
    } else {
        std::vector<std::string> links;
        for (const QString& link : decoded.links) {
            links.push_back(link.toStdString());
        }
        again = SingleInstanceMessage::encode(links);
    }
    // The decoded values are compared, not the bytes, so an input may spell a message differently
    // from what encode writes and still pass.
    const SingleInstanceMessage::Decoded redecoded = SingleInstanceMessage::decode(again);
    fuzzCheck(redecoded.status == SingleInstanceMessage::Status::complete &&
                  redecoded.links == decoded.links &&
                  redecoded.hotkeyCommand == decoded.hotkeyCommand &&
                  redecoded.hotkeyLaunchedAt == decoded.hotkeyLaunchedAt,
              "a decoded message decodes the same from its own encoding");
    return 0;
}
