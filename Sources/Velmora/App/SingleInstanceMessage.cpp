/*
 * Packs launch requests into length-prefixed messages and parses them back. The encoders build a
 * payload and hand it to one framing helper. Decoding keeps no state between calls: the caller
 * passes the bytes gathered so far, and an incomplete result names the total size to reach before
 * trying again. Two messages in one buffer are therefore invalid, not a queue.
 */
#include "SingleInstanceMessage.h"

#include <QStringDecoder>
#include <QtEndian>

namespace velmora {

namespace {

// Taking the kind as a reference to an array keeps its size in the type, so sizeof gives 4 and not
// the size of a pointer. A six-byte payload gets the length bytes 0, 0, 0, 6 and makes a message
// of 14 bytes.
QByteArray framed(const char (&kind)[4], const QByteArray& payload) {
    QByteArray message(kind, sizeof kind);
    char length[4];
    qToBigEndian(static_cast<quint32>(payload.size()), length);
    message.append(length, sizeof length);
    message.append(payload);
    return message;
}

} // namespace

QByteArray SingleInstanceMessage::encode(const std::vector<std::string>& links) {
    QByteArray payload;
    for (const std::string& link : links) {
        payload.append(link.data(), static_cast<qsizetype>(link.size()));
        // The zero byte ends each link, the last one too, so a link must not hold one itself:
        // decode would split it there.
        payload.append('\0');
    }
    return framed(magic, payload);
}

QByteArray SingleInstanceMessage::encodeHotkeyCommand(HotkeyCommand command) {
    return encodeHotkeyCommand(LaunchedHotkeyCommand{command, {}});
}

QByteArray SingleInstanceMessage::encodeHotkeyCommand(const LaunchedHotkeyCommand& command) {
    QByteArray payload = toRawValue(command.command).toLatin1();
    if (command.launchedAt) {
        payload.append(' ');
        payload.append(QByteArray::number(static_cast<qlonglong>(command.launchedAt->count())));
    }
    return framed(hotkeyMagic, payload);
}

SingleInstanceMessage::Decoded SingleInstanceMessage::decode(const QByteArray& bytes) {
    const auto invalid = [](QString problem) {
        return Decoded{Status::invalid, {}, std::nullopt, std::nullopt, std::move(problem), 0};
    };
    // Only the bytes that have arrived are compared, so garbage fails at its first wrong byte. An
    // empty buffer or "DT" matches both kinds and goes on to the incomplete result below.
    const qsizetype magicBytes = std::min<qsizetype>(bytes.size(), sizeof magic);
    const QByteArrayView kind = QByteArrayView(bytes).first(magicBytes);
    const bool isHotkey = kind == QByteArrayView(hotkeyMagic, magicBytes);
    if (kind != QByteArrayView(magic, magicBytes) && !isHotkey) {
        return invalid(QStringLiteral("it is not in the launch format"));
    }
    if (bytes.size() < headerSize) {
        return Decoded{Status::incomplete, {}, std::nullopt, std::nullopt, {}, headerSize};
    }
    // The length is checked before it is used, which keeps the total at or below 8 + 65536 = 65544
    // bytes.
    const quint32 length = qFromBigEndian<quint32>(bytes.constData() + sizeof magic);
    if (length > maximumPayloadSize) {
        return invalid(QStringLiteral("it is larger than %1 bytes").arg(maximumPayloadSize));
    }
    const qsizetype total = headerSize + static_cast<qsizetype>(length);
    if (bytes.size() < total) {
        return Decoded{Status::incomplete, {}, std::nullopt, std::nullopt, {}, total};
    }
    if (bytes.size() > total) {
        return invalid(QStringLiteral("it goes on past its end"));
    }
    const QByteArrayView payload = QByteArrayView(bytes).sliced(headerSize);
    if (isHotkey && magicBytes == sizeof magic) {
        // "press 123" gives the word "press" and the time 123. Without a space the time stays
        // unset; a space with nothing after it is invalid.
        const qsizetype space = payload.indexOf(' ');
        const QByteArrayView word = space < 0 ? payload : payload.first(space);
        const auto command = hotkeyCommandFromRawValue(QString::fromLatin1(word));
        if (!command) {
            return invalid(QStringLiteral("it names no known hotkey command"));
        }
        std::optional<std::chrono::nanoseconds> launchedAt;
        if (space >= 0) {
            bool isNumber = false;
            const qlonglong nanoseconds = payload.sliced(space + 1).toLongLong(&isNumber);
            if (!isNumber || nanoseconds < 0) {
                return invalid(QStringLiteral("its launch time is not a number"));
            }
            launchedAt = std::chrono::nanoseconds(nanoseconds);
        }
        return Decoded{Status::complete, {}, command, launchedAt, {}, total};
    }
    // The loop below relies on this: with a zero byte at the end, each search for a link's end
    // succeeds.
    if (!payload.isEmpty() && payload.back() != '\0') {
        return invalid(QStringLiteral("its last link is not terminated"));
    }
    if (payload.count('\0') > maximumLinkCount) {
        return invalid(QStringLiteral("it holds more than %1 links").arg(maximumLinkCount));
    }
    QStringList links;
    qsizetype start = 0;
    while (start < payload.size()) {
        const qsizetype end = payload.indexOf('\0', start);
        // A new decoder for each link keeps one link's error from marking the next. Stateless
        // makes a sequence cut off at the link's end an error too.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        links.append(utf8.decode(payload.sliced(start, end - start)));
        if (utf8.hasError()) {
            // Kept as an empty link: one that does not parse.
            links.back().clear();
        }
        // For "a", zero, "bc", zero, the links start at 0 and 2, and start then reaches the size,
        // 5.
        start = end + 1;
    }
    return Decoded{Status::complete, std::move(links), std::nullopt, std::nullopt, {}, total};
}

} // namespace velmora
