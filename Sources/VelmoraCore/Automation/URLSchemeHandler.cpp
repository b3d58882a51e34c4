/*
 * Checks an incoming link step by step and maps it to an action; a check that fails ends in
 * unknown. parse() tests the distribution channel, then the scheme, and then chooses by host.
 * Transcribe links go on to parseTranscribe(), which decodes the file value, reduces it to a local
 * path and looks at the file on disk before it accepts the request.
 */
#include "URLSchemeHandler.h"

#include "VelmoraCore/Audio/Files/AudioFileConverter.h"
#include "VelmoraCore/Support/RedactedLogValue.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QUrlQuery>

#include <optional>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(urlSchemeLog, "com.dantrel.URLScheme")

QString trimmedOfSlashes(QString path) {
    // The path of a mode link starts with a slash: "/Email/" becomes "Email", while slashes inside
    // the name stay. A path of slashes alone becomes empty, which parse() refuses.
    while (path.startsWith(u'/')) {
        path.remove(0, 1);
    }
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    return path;
}

int hexValue(char character) {
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

// Decodes every %XX escape; none for a malformed escape or bytes that are
// not UTF-8.
std::optional<QString> strictlyPercentDecoded(const QString& text) {
    // Works on bytes because one character can span several escapes: "%C3%A9" must be joined to
    // two bytes before it can be read as "é".
    const QByteArray encoded = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            decoded.append(encoded[i]);
            continue;
        }
        // An escape needs two characters after the percent sign, so a text ending in "%4" yields
        // -1 here and is refused. For "%41" the digits 4 and 1 give 4 * 16 + 1 = 65, the letter A.
        const int high = i + 2 < encoded.size() ? hexValue(encoded[i + 1]) : -1;
        const int low = i + 2 < encoded.size() ? hexValue(encoded[i + 2]) : -1;
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        decoded.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end count as an error; otherwise the decoder would
    // hold it back for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8.decode(decoded);
    if (utf8.hasError()) {
        return std::nullopt;
    }
    return result;
}

// The local path a file value names: a file URL on this machine or an
// absolute path; none for anything else.
std::optional<QString> localPath(const QUrl& file) {
    const QString scheme = file.scheme();
    const bool isLocalFileURL =
        scheme == u"file" && (file.host().isEmpty() || file.host() == u"localhost");
    if (!scheme.isEmpty() && !isLocalFileURL) {
        return std::nullopt;
    }
    const QString path = file.path();
    // A path starting with two slashes also counts as absolute but can name a network share, so it
    // needs its own test.
    if (!QFileInfo(path).isAbsolute() || path.startsWith(QStringLiteral("//"))) {
        return std::nullopt;
    }
    return path;
}

bool isTranscribableFile(const QString& path) {
    // isFile() follows symbolic links, so a link to a regular file passes, and the suffix tested
    // is that of the link's own name.
    const QFileInfo file(path);
    return file.isFile() &&
           AudioFileConverter::supportedExtensions().contains(file.suffix().toLower());
}

} // namespace

URLSchemeAction URLSchemeHandler::parse(const QUrl& url) const {
    if (!supports(distributionChannel, AppDistributionCapability::urlAutomation)) {
        qCCritical(urlSchemeLog)
            << "URL scheme ignored because this distribution channel does not support URL "
               "automation";
        return URLSchemeAction::unknown();
    }
    if (url.scheme() != scheme && url.scheme() != productScheme) {
        return URLSchemeAction::unknown();
    }
    const QString host = url.host();
    if (host == u"record") {
        return URLSchemeAction::record();
    }
    if (host == u"stop") {
        return URLSchemeAction::stop();
    }
    if (host == u"mode") {
        const QString name = trimmedOfSlashes(url.path());
        return name.isEmpty() ? URLSchemeAction::unknown() : URLSchemeAction::mode(name);
    }
    if (host == u"transcribe") {
        return parseTranscribe(url);
    }
    qCCritical(urlSchemeLog).noquote() << "Unknown URL scheme action:" << host;
    return URLSchemeAction::unknown();
}

URLSchemeAction URLSchemeHandler::parseTranscribe(const QUrl& url) {
    if (!url.hasQuery()) {
        return URLSchemeAction::unknown();
    }
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    // Takes the first item named exactly "file"; later ones are ignored, even if the first is
    // empty.
    const auto fileItem =
        std::ranges::find(items, QStringLiteral("file"), &std::pair<QString, QString>::first);
    if (fileItem == items.end() || fileItem->second.isEmpty()) {
        return URLSchemeAction::unknown();
    }
    const std::optional<QString> text = strictlyPercentDecoded(fileItem->second);
    if (!text || text->isEmpty()) {
        return URLSchemeAction::unknown();
    }
    const QUrl file(*text, QUrl::TolerantMode);
    if (!file.isValid()) {
        return URLSchemeAction::unknown();
    }
    const std::optional<QString> path = localPath(file);
    if (path && isTranscribableFile(*path)) {
        // Rebuilt from the checked path, so a query, fragment or host in the file value does not
        // reach the action.
        return URLSchemeAction::transcribeFile(QUrl::fromLocalFile(*path));
    }
    qCCritical(urlSchemeLog).noquote() << "Transcribe scheme rejected invalid path:" << redacted;
    return URLSchemeAction::unknown();
}

} // namespace velmora
