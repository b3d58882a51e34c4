/*
 * Speaks the local model server's HTTP interface: it lists models, downloads one with streamed
 * progress, and deletes one. Each call builds its address from the current settings, sends a
 * request through transport_, and checks or returns the status. An unusable address or a refused
 * listing or pull comes back as a value, while exceptions raised by the transport or by decoding
 * the listing pass to the caller. During a pull, each line is decoded separately, passed to the
 * progress handler as a fraction if it carries one, and checked for the closing "success" status.
 */
#include "OllamaServerClient.h"

#include "VelmoraCore/Providers/AIProviderRuntimeConfiguration.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/JsonMemberReader.h"
#include "VelmoraCore/Support/JsonReadError.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace velmora {
namespace {

constexpr int successStatus = 200;
// A progress line is a small object; anything far longer is no progress.
constexpr qint64 maximumPullLineBytes = 1024 * 1024;

// The body of a pull or a delete: {"name": name}.
QByteArray modelNameBody(const QString& name) {
    return QJsonDocument(QJsonObject{{QStringLiteral("name"), name}})
        .toJson(QJsonDocument::Compact);
}

const std::pair<QByteArray, QByteArray> jsonContentType{QByteArrayLiteral("Content-Type"),
                                                        QByteArrayLiteral("application/json")};

// One line of the pull stream.
struct OllamaPullProgress {
    QString status;
    std::optional<QString> digest;
    std::optional<qint64> total;
    std::optional<qint64> completed;

    // Throws JsonReadError.
    static OllamaPullProgress decode(const QByteArray& line) {
        using namespace JsonMemberReader;
        const QJsonObject object = requireObject(parseDocument(line), {});
        return {
            .status = requiredString(object, {}, QStringLiteral("status")),
            .digest = optionalString(object, {}, QStringLiteral("digest")),
            .total = optionalInteger(object, {}, QStringLiteral("total")),
            .completed = optionalInteger(object, {}, QStringLiteral("completed")),
        };
    }

    // Needs both counts and a total of at least 1, which rules out division by zero: completed 500
    // of total 2000 gives 0.25, total 0 gives nothing. The ratio is not limited to 1.
    std::optional<double> fraction() const {
        if (!total || *total < 1 || !completed) {
            return std::nullopt;
        }
        return static_cast<double>(*completed) / static_cast<double>(*total);
    }
};

// Turns a line that cannot be read, or has no status, into an empty result, so that it is skipped
// and does not end the download.
std::optional<OllamaPullProgress> decodedProgress(const QByteArray& line) {
    try {
        return OllamaPullProgress::decode(line);
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

QList<OllamaModel> decodedListing(const QByteArray& body) {
    using namespace JsonMemberReader;
    const QJsonObject root = requireObject(parseDocument(body), {});
    const QString membersKey = QStringLiteral("models");
    const QJsonArray entries = requiredArray(root, {}, membersKey);
    QList<OllamaModel> models;
    models.reserve(entries.size());
    // The index goes into the error path, so a bad second entry is reported under "models[1]". One
    // such entry throws out of the loop and fails the whole listing.
    for (qsizetype index = 0; index < entries.size(); ++index) {
        models.append(OllamaModel::fromJson(entries.at(index),
                                            membersKey + QStringLiteral("[%1]").arg(index)));
    }
    return models;
}

} // namespace

OllamaServerClient::OllamaServerClient(ProviderHTTPTransport& transport,
                                       std::shared_ptr<UserDefaultsStore> defaults)
    : transport_(transport), defaults_(std::move(defaults)) {}

// Reads the address afresh, so a changed setting applies from the next request; defaults_ must not
// be null, as it is dereferenced here.
std::optional<QUrl> OllamaServerClient::endpoint(const QString& path) const {
    return ProviderHTTPTransport::urlFromText(
        AIProviderRuntimeConfiguration::rawOllamaBaseURL(*defaults_) + path);
}

QCoro::Task<std::optional<QList<OllamaModel>>> OllamaServerClient::listModels() {
    const std::optional<QUrl> url = endpoint(QStringLiteral("/api/tags"));
    if (!url) {
        co_return std::nullopt;
    }
    ProviderHTTPRequest request;
    request.url = *url;
    request.timeout = listingTimeout;
    const std::unique_ptr<ProviderHTTPStream> stream = co_await transport_.open(std::move(request));
    if (stream->statusCode() != successStatus) {
        co_return std::nullopt;
    }
    const QByteArray body = co_await stream->readAll();
    co_return decodedListing(body);
}

// onProgress is held by value because the coroutine goes on calling it after its first wait.
QCoro::Task<OllamaServerClient::PullOutcome>
OllamaServerClient::pull(QString name, ProgressHandler onProgress, std::stop_token stopToken) {
    const std::optional<QUrl> url = endpoint(QStringLiteral("/api/pull"));
    if (!url) {
        co_return PullOutcome::invalidURL;
    }
    ProviderHTTPRequest request{.method = QByteArrayLiteral("POST"),
                                .url = *url,
                                .headers = {jsonContentType},
                                .body = modelNameBody(name),
                                .timeout = pullTimeout,
                                .maximumResponseBytes = maximumPullLineBytes};
    const std::unique_ptr<ProviderHTTPStream> stream =
        co_await transport_.open(std::move(request), stopToken);
    if (stream->statusCode() != successStatus) {
        co_return PullOutcome::serverError;
    }
    for (;;) {
        const std::optional<QByteArray> line = co_await stream->nextLine();
        // The end of the stream without a success line is an outcome of its own, which lets the
        // caller tell it from a confirmed download.
        if (!line) {
            co_return PullOutcome::streamEnded;
        }
        const std::optional<OllamaPullProgress> progress = decodedProgress(*line);
        if (!progress) {
            continue;
        }
        // The fraction goes out before the status is tested, so a closing line that carries counts
        // still reports them.
        if (const std::optional<double> fraction = progress->fraction()) {
            onProgress(*fraction);
        }
        if (progress->status == u"success") {
            co_return PullOutcome::succeeded;
        }
    }
}

QCoro::Task<std::optional<int>> OllamaServerClient::deleteModel(QString name) {
    const std::optional<QUrl> url = endpoint(QStringLiteral("/api/delete"));
    if (!url) {
        co_return std::nullopt;
    }
    ProviderHTTPRequest request{.method = QByteArrayLiteral("DELETE"),
                                .url = *url,
                                .headers = {jsonContentType},
                                .body = modelNameBody(name),
                                .timeout = deleteTimeout};
    // The status is returned as received; OllamaModelManager::deleteModel decides that only 200
    // counts as deleted.
    const ProviderHTTPResponse response = co_await transport_.send(std::move(request));
    co_return response.statusCode;
}

} // namespace velmora
