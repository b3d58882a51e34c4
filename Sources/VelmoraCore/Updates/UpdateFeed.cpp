/*
 * Turns feed bytes into checked releases and picks the one to offer. parse() passes each array
 * element to readRelease(), whose exception leaves parse() before a feed is returned, so no
 * partial list gets out. versionParts() serves both reading and compareVersions(), so a version
 * accepted in a feed can also be compared later. Signatures are decoded here, not verified against
 * an archive.
 */
#include "UpdateFeed.h"

#include "VelmoraCore/Updates/UpdaterError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sodium.h>

#include <algorithm>

namespace velmora {

namespace {

std::optional<QList<quint64>> versionParts(const QString& version) {
    // One to four parts of at most nine digits: 1.2.10 gives 1, 2 and 10, while 1.2-beta and
    // 1.2.3.4.5 give none. The digit limit keeps toULongLong() from overflowing. Callers trim
    // first, as a leading blank fails the pattern.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    if (!pattern.match(version).hasMatch()) {
        return std::nullopt;
    }
    QList<quint64> parts;
    for (const QString& part : version.split(QLatin1Char('.'))) {
        parts.append(part.toULongLong());
    }
    return parts;
}

UpdateRelease readRelease(const QJsonValue& value) {
    const auto unreadable = [] {
        return UpdaterError(UpdaterError::Code::feedUnreadable);
    };
    if (!value.isObject()) {
        throw unreadable();
    }
    const QJsonObject object = value.toObject();
    const QJsonValue version = object.value(QLatin1StringView("version"));
    const QJsonValue url = object.value(QLatin1StringView("url"));
    const QJsonValue length = object.value(QLatin1StringView("length"));
    const QJsonValue signature = object.value(QLatin1StringView("signature"));
    const QJsonValue notes = object.value(QLatin1StringView("notes"));
    // Notes may be left out and then read as empty text, but a null or a number there refuses the
    // release.
    if (!version.isString() || !versionParts(version.toString().trimmed()) || !url.isString() ||
        !length.isDouble() || !signature.isString() || !(notes.isString() || notes.isUndefined())) {
        throw unreadable();
    }
    const double lengthValue = length.toDouble();
    // The range test comes first because casting a double outside the range of qint64 is
    // undefined. Up to 1e15 a double holds whole numbers exactly, so the last test refuses just
    // fractions: 10.5 casts to 10 and differs.
    if (lengthValue < 1 || lengthValue > 1e15 || lengthValue != static_cast<qint64>(lengthValue)) {
        throw unreadable();
    }
    const QUrl address(url.toString().trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()) {
        throw unreadable();
    }
    if (address.scheme() != QStringLiteral("https")) {
        throw UpdaterError(UpdaterError::Code::insecureAddress);
    }
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        signature.toString().trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != static_cast<qsizetype>(crypto_sign_BYTES)) {
        throw unreadable();
    }
    return UpdateRelease{
        .version = version.toString().trimmed(),
        .url = address,
        .length = static_cast<qint64>(lengthValue),
        .signature = decoded.decoded,
        .notes = notes.toString(),
    };
}

} // namespace

UpdateFeed UpdateFeed::parse(const QByteArray& data) {
    if (data.size() > maximumSize) {
        throw UpdaterError(UpdaterError::Code::feedTooLarge);
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw UpdaterError(UpdaterError::Code::feedUnreadable);
    }
    const QJsonValue releases = document.object().value(QLatin1StringView("releases"));
    if (!releases.isArray()) {
        throw UpdaterError(UpdaterError::Code::feedUnreadable);
    }
    UpdateFeed feed;
    for (const QJsonValue& release : releases.toArray()) {
        feed.releases.append(readRelease(release));
    }
    return feed;
}

std::optional<UpdateRelease> UpdateFeed::newestRelease(const QString& runningVersion) const {
    std::optional<UpdateRelease> newest;
    for (const UpdateRelease& release : releases) {
        // A running version that cannot be read compares with nothing, so no release is offered.
        const std::optional<int> aboveRunning = compareVersions(release.version, runningVersion);
        if (!aboveRunning || *aboveRunning <= 0) {
            continue;
        }
        // Strictly greater, so of 1.3 and 1.3.0 the earlier in the feed stays. Running 1.2 with
        // 1.3 and 1.10 on offer gives 1.10, because 10 is above 3.
        if (!newest || compareVersions(release.version, newest->version).value_or(0) > 0) {
            newest = release;
        }
    }
    return newest;
}

std::optional<int> UpdateFeed::compareVersions(const QString& left, const QString& right) {
    const std::optional<QList<quint64>> a = versionParts(left.trimmed());
    const std::optional<QList<quint64>> b = versionParts(right.trimmed());
    if (!a || !b) {
        return std::nullopt;
    }
    const qsizetype count = std::max(a->size(), b->size());
    for (qsizetype index = 0; index < count; ++index) {
        // The shorter version is filled up with 0: 1.2 against 1.2.10 is equal twice, then 0
        // against 10 gives -1.
        const quint64 x = index < a->size() ? a->at(index) : 0;
        const quint64 y = index < b->size() ? b->at(index) : 0;
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

} // namespace velmora
