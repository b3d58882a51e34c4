#include "SingleInstanceMessage.h"

#include <QStringDecoder>
#include <QtEndian>

namespace velmora {

QByteArray SingleInstanceMessage::encode(const std::vector<std::string>& links) {
    QByteArray payload;
    for (const std::string& link : links) {
        payload.append(link.data(), static_cast<qsizetype>(link.size()));
        payload.append('\0');
    }
    QByteArray message(magic, sizeof magic);
    char length[4];
    qToBigEndian(static_cast<quint32>(payload.size()), length);
    message.append(length, sizeof length);
    message.append(payload);
    return message;
}

SingleInstanceMessage::Decoded SingleInstanceMessage::decode(const QByteArray& bytes) {
    const auto invalid = [](QString problem) {
        return Decoded{Status::invalid, {}, std::move(problem), 0};
    };
    const qsizetype magicBytes = std::min<qsizetype>(bytes.size(), sizeof magic);
    if (QByteArrayView(bytes).first(magicBytes) != QByteArrayView(magic, magicBytes)) {
        return invalid(QStringLiteral("it is not in the launch format"));
    }
    if (bytes.size() < headerSize) {
        return Decoded{Status::incomplete, {}, {}, headerSize};
    }
    const quint32 length = qFromBigEndian<quint32>(bytes.constData() + sizeof magic);
    if (length > maximumPayloadSize) {
        return invalid(QStringLiteral("it is larger than %1 bytes").arg(maximumPayloadSize));
    }
    const qsizetype total = headerSize + static_cast<qsizetype>(length);
    if (bytes.size() < total) {
        return Decoded{Status::incomplete, {}, {}, total};
    }
    if (bytes.size() > total) {
        return invalid(QStringLiteral("it goes on past its end"));
    }
    const QByteArrayView payload = QByteArrayView(bytes).sliced(headerSize);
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
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        links.append(utf8.decode(payload.sliced(start, end - start)));
        if (utf8.hasError()) {
            // Kept as an empty link: one that does not parse.
            links.back().clear();
        }
        start = end + 1;
    }
    return Decoded{Status::complete, std::move(links), {}, total};
}

} // namespace velmora
