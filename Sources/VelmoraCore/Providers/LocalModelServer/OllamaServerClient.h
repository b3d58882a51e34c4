#pragma once

#include "VelmoraCore/Providers/LocalModelServer/OllamaModel.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class ProviderHTTPTransport;
class UserDefaultsStore;

// The HTTP interface of the local model server: listing, pulling and
// deleting models. The server's address is read from the settings
// ("ollamaBaseURL", unchanged, or the loopback default) at the start of each
// exchange, and each path is joined to it as text. Holds no state of its own.
class OllamaServerClient {
public:
    static constexpr std::chrono::seconds listingTimeout{10};
    static constexpr std::chrono::seconds pullTimeout{3600};
    static constexpr std::chrono::seconds deleteTimeout{60};

    enum class PullOutcome {
        // The address and "/api/pull" form no URL; nothing was sent.
        invalidURL,
        // The server answered with a status other than 200.
        serverError,
        // A progress line with the status "success" arrived; the rest of the
        // stream is left unread.
        succeeded,
        // The stream ended without "success".
        streamEnded,
    };

    using ProgressHandler = std::function<void(double fraction)>;

    OllamaServerClient(ProviderHTTPTransport& transport,
                       std::shared_ptr<UserDefaultsStore> defaults);

    // GET "/api/tags": the installed models in the server's order. None when
    // no URL forms or the status is not 200. Throws NetworkError and
    // JsonReadError (a body that is no listing, a model missing one of its
    // four members).
    QCoro::Task<std::optional<QList<OllamaModel>>> listModels();

    // POST "/api/pull" with {"name": name}, reading the answer line by line
    // as it arrives. Each line that decodes as progress and has a "total" of
    // at least 1 and a "completed" reports completed / total; lines that do
    // not decode are skipped. Throws NetworkError and CancellationError while
    // opening or reading.
    QCoro::Task<PullOutcome> pull(QString name, ProgressHandler onProgress,
                                  std::stop_token stopToken = {});

    // DELETE "/api/delete" with {"name": name}: the answer's status, none
    // when no URL forms. Throws NetworkError.
    QCoro::Task<std::optional<int>> deleteModel(QString name);

private:
    std::optional<QUrl> endpoint(const QString& path) const;

    ProviderHTTPTransport& transport_;
    std::shared_ptr<UserDefaultsStore> defaults_;
};

} // namespace velmora
