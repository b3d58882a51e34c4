/*
 * Checks the byte format in which a later launch passes its links or a hotkey command to the
 * running instance. A message is a four-byte tag, "DTL1" for links or "DTH1" for a hotkey command,
 * then a big-endian 32-bit payload length and the payload. Links are each ended by a zero byte; a
 * command is a word, optionally followed by a space and its launch time in nanoseconds. Decoding
 * tells a message that is merely cut short, and may be read further, from one that no further
 * bytes could repair. The tests build broken messages by hand, since the encoders produce only
 * well-formed ones.
 */
#include "Velmora/App/SingleInstanceMessage.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace velmora {
namespace {

using Status = SingleInstanceMessage::Status;

// The declared length is separate from the payload so that a test can make the two disagree.
QByteArray withPayload(const QByteArray& payload, quint32 declaredLength) {
    QByteArray message("DTL1");
    char length[4];
    qToBigEndian(declaredLength, length);
    // The count is explicit because the length field holds zero bytes: 14 is 00 00 00 0e, which
    // would end a C string at once.
    message.append(length, 4);
    return message + payload;
}

TEST(SingleInstanceMessageTest, LinksRoundTripInOrderAndAPlainLaunchHasNone) {
    // The empty link in the middle must keep its place as an empty entry, and the last one checks
    // that bytes beyond ASCII are read as UTF-8.
    const std::vector<std::string> links{"velmora://mode/Email", "", "dantrel://auth?c=\xc3\xa9"};
    const SingleInstanceMessage::Decoded decoded =
        SingleInstanceMessage::decode(SingleInstanceMessage::encode(links));
    ASSERT_EQ(decoded.status, Status::complete);
    EXPECT_EQ(decoded.links, (QStringList{QStringLiteral("velmora://mode/Email"), QString(),
                                          QStringLiteral("dantrel://auth?c=\u00e9")}));

    const SingleInstanceMessage::Decoded plain =
        SingleInstanceMessage::decode(SingleInstanceMessage::encode({}));
    EXPECT_EQ(plain.status, Status::complete);
    EXPECT_TRUE(plain.links.isEmpty());
}

TEST(SingleInstanceMessageTest, APartialMessageAsksForExactlyTheRest) {
    const QByteArray whole = SingleInstanceMessage::encode({"velmora://stop"});
    for (const qsizetype cut : {qsizetype{0}, qsizetype{2}, qsizetype{7}, whole.size() - 1}) {
        const SingleInstanceMessage::Decoded decoded =
            SingleInstanceMessage::decode(whole.first(cut));
        EXPECT_EQ(decoded.status, Status::incomplete) << cut;
        // bytesNeeded is the total size to reach, not the number still missing. With fewer than 8
        // bytes the length field is incomplete, so only the header can be asked for: a cut at 2
        // gives 8, not 6. One byte short of the end, the length is known and the whole size is
        // given.
        EXPECT_EQ(decoded.bytesNeeded, cut < 8 ? 8 : whole.size()) << cut;
    }
}

TEST(SingleInstanceMessageTest, MalformedMessagesAreRefusedWithAReason) {
    // 33 links of 15 bytes make 495 bytes, far below the size limit, so it is their number that
    // gets this message refused.
    QByteArray manyLinks;
    for (int i = 0; i < 33; ++i) {
        manyLinks.append("velmora://stop", 14).append('\0');
    }
    const QByteArray oversized(SingleInstanceMessage::maximumPayloadSize + 1, 'x');
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Some cases must be refused early instead of being reported as incomplete: "X" already
    // differs from the tag, and the declared length over the limit comes with no payload at all,
    // so the header alone has to settle it. The unterminated link declares its true 14 bytes,
    // which leaves the missing zero byte as the only fault.
    const Case cases[] = {
        {"garbage", QByteArray("GET / HTTP/1.1\r\n\r\n")},
        {"a wrong first byte", QByteArray("X")},
        {"a declared length over 64 KB",
         withPayload({}, static_cast<quint32>(SingleInstanceMessage::maximumPayloadSize + 1))},
        {"a payload over 64 KB", withPayload(oversized, static_cast<quint32>(oversized.size()))},
        {"33 links", withPayload(manyLinks, static_cast<quint32>(manyLinks.size()))},
        {"an unterminated link", withPayload("velmora://stop", 14)},
        {"bytes past the end", SingleInstanceMessage::encode({"velmora://stop"}) + "more"},
    };
    for (const Case& c : cases) {
        const SingleInstanceMessage::Decoded decoded = SingleInstanceMessage::decode(c.bytes);
        EXPECT_EQ(decoded.status, Status::invalid) << c.name;
        EXPECT_FALSE(decoded.problem.isEmpty()) << c.name;
        EXPECT_TRUE(decoded.links.isEmpty()) << c.name;
    }
}

TEST(SingleInstanceMessageTest, ALinkThatIsNotUtf8ArrivesEmpty) {
    // The size is given because the payload contains zero bytes: 2 bytes that are not UTF-8, a
    // terminator, 14 for the link and its terminator make 18. The bad link becomes an empty entry,
    // so the link after it still arrives.
    const QByteArray payload("\xff\xfe\0velmora://stop\0", 18);
    const SingleInstanceMessage::Decoded decoded =
        SingleInstanceMessage::decode(withPayload(payload, static_cast<quint32>(payload.size())));
    ASSERT_EQ(decoded.status, Status::complete);
    EXPECT_EQ(decoded.links, (QStringList{QString(), QStringLiteral("velmora://stop")}));
}

TEST(SingleInstanceMessageTest, AHotkeyCommandRoundTripsAndAnUnknownOneIsRefused) {
    for (const HotkeyCommand command :
         {HotkeyCommand::press, HotkeyCommand::release, HotkeyCommand::tap}) {
        const QByteArray bytes = SingleInstanceMessage::encodeHotkeyCommand(command);
        EXPECT_TRUE(bytes.startsWith("DTH1"));
        const SingleInstanceMessage::Decoded decoded = SingleInstanceMessage::decode(bytes);
        ASSERT_EQ(decoded.status, Status::complete);
        EXPECT_EQ(decoded.hotkeyCommand, command);
        EXPECT_TRUE(decoded.links.isEmpty());
        // Six bytes end inside the length field, after the tag and two of its four bytes.
        EXPECT_EQ(SingleInstanceMessage::decode(bytes.first(6)).status, Status::incomplete);
    }
    // Links are never a hotkey command.
    EXPECT_EQ(SingleInstanceMessage::decode(SingleInstanceMessage::encode({"tap"})).hotkeyCommand,
              std::nullopt);

    // The tag and length are right here, so only the unknown word can be the reason for the
    // refusal.
    QByteArray unknown("DTH1");
    char length[4];
    qToBigEndian(quint32{4}, length);
    unknown.append(length, 4).append("hold");
    const SingleInstanceMessage::Decoded decoded = SingleInstanceMessage::decode(unknown);
    EXPECT_EQ(decoded.status, Status::invalid);
    EXPECT_FALSE(decoded.problem.isEmpty());
}

TEST(SingleInstanceMessageTest, AHotkeyCommandCarriesItsLaunchTimeWhenItSaysOne) {
    const LaunchedHotkeyCommand timed{HotkeyCommand::release, std::chrono::nanoseconds(1234567890)};
    const SingleInstanceMessage::Decoded decoded =
        SingleInstanceMessage::decode(SingleInstanceMessage::encodeHotkeyCommand(timed));
    ASSERT_EQ(decoded.status, Status::complete);
    EXPECT_EQ(decoded.hotkeyCommand, HotkeyCommand::release);
    EXPECT_EQ(decoded.hotkeyLaunchedAt, timed.launchedAt);

    struct PayloadCase {
        const char* payload;
        Status status;
        std::optional<std::chrono::nanoseconds> launchedAt;
    };
    // A time of 0 counts as a time and differs from having none. Once a space follows the word, a
    // number that is not negative must come after it, and a valid time does not rescue an unknown
    // word. Refused messages report no launch time.
    const std::vector<PayloadCase> cases{
        // An older build's launch sends the word alone.
        {"press", Status::complete, std::nullopt},
        {"tap 0", Status::complete, std::chrono::nanoseconds(0)},
        {"press ", Status::invalid, std::nullopt},
        {"press soon", Status::invalid, std::nullopt},
        {"press -5", Status::invalid, std::nullopt},
        {"hold 5", Status::invalid, std::nullopt},
    };
    for (const PayloadCase& c : cases) {
        const QByteArray payload(c.payload);
        QByteArray bytes("DTH1");
        char length[4];
        qToBigEndian(static_cast<quint32>(payload.size()), length);
        bytes.append(length, 4).append(payload);
        const SingleInstanceMessage::Decoded result = SingleInstanceMessage::decode(bytes);
        EXPECT_EQ(result.status, c.status) << c.payload;
        EXPECT_EQ(result.hotkeyLaunchedAt, c.launchedAt) << c.payload;
    }
}

} // namespace
} // namespace velmora
