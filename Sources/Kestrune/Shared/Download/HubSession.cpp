#include "HubSession.h"

#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "URLError.h"

#include <curl/curl.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace kestrune {

namespace {

constexpr long maximumRedirects = 10;

struct CurlCodeMapping {
    CURLcode curlCode;
    URLError::Code code;
};

// How libcurl's failures read as URL-loading codes; anything not listed is
// unknown (and therefore never retried).
constexpr std::array curlCodeMappings{
    CurlCodeMapping{CURLE_OPERATION_TIMEDOUT, URLError::Code::timedOut},
    CurlCodeMapping{CURLE_COULDNT_CONNECT, URLError::Code::cannotConnectToHost},
    CurlCodeMapping{CURLE_COULDNT_RESOLVE_HOST, URLError::Code::cannotFindHost},
    CurlCodeMapping{CURLE_COULDNT_RESOLVE_PROXY, URLError::Code::dnsLookupFailed},
    CurlCodeMapping{CURLE_PARTIAL_FILE, URLError::Code::networkConnectionLost},
    CurlCodeMapping{CURLE_RECV_ERROR, URLError::Code::networkConnectionLost},
    CurlCodeMapping{CURLE_SEND_ERROR, URLError::Code::networkConnectionLost},
    CurlCodeMapping{CURLE_GOT_NOTHING, URLError::Code::networkConnectionLost},
    CurlCodeMapping{CURLE_HTTP2_STREAM, URLError::Code::networkConnectionLost},
    CurlCodeMapping{CURLE_SSL_CONNECT_ERROR, URLError::Code::secureConnectionFailed},
    CurlCodeMapping{CURLE_PEER_FAILED_VERIFICATION, URLError::Code::secureConnectionFailed},
    CurlCodeMapping{CURLE_SSL_CERTPROBLEM, URLError::Code::secureConnectionFailed},
    CurlCodeMapping{CURLE_URL_MALFORMAT, URLError::Code::badURL},
    CurlCodeMapping{CURLE_UNSUPPORTED_PROTOCOL, URLError::Code::unsupportedURL},
    CurlCodeMapping{CURLE_TOO_MANY_REDIRECTS, URLError::Code::httpTooManyRedirects},
    CurlCodeMapping{CURLE_WEIRD_SERVER_REPLY, URLError::Code::badServerResponse},
    CurlCodeMapping{CURLE_BAD_CONTENT_ENCODING, URLError::Code::cannotDecodeContentData},
    CurlCodeMapping{CURLE_OUT_OF_MEMORY, URLError::Code::resourceUnavailable},
};

URLError::Code urlErrorCode(CURLcode curlCode) {
    for (const CurlCodeMapping& mapping : curlCodeMappings) {
        if (mapping.curlCode == curlCode) {
            return mapping.code;
        }
    }
    return URLError::Code::unknown;
}

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

std::string HubSession::hostOf(const std::string& url) {
    const std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
    char* host = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        return {};
    }
    std::string result(host);
    curl_free(host);
    return result;
}

namespace {

std::string proxyText(const std::optional<ProxySettings::Endpoint>& endpoint) {
    return endpoint ? "http://" + endpoint->host + ":" + std::to_string(endpoint->port) : "";
}

// The state libcurl's callbacks reach while one transfer runs.
struct TransferContext {
    const std::stop_token* stopToken = nullptr;
    const HubSession::ByteProgress* onProgress = nullptr;
    std::string* body = nullptr;
    std::FILE* file = nullptr;
    std::int64_t written = 0;
    std::int64_t expected = 0;
    int writeErrno = 0;
};

size_t writeBody(char* data, size_t size, size_t count, void* userData) {
    auto& context = *static_cast<TransferContext*>(userData);
    const size_t length = size * count;
    if (context.body != nullptr) {
        context.body->append(data, length);
    } else if (std::fwrite(data, 1, length, context.file) != length) {
        context.writeErrno = errno != 0 ? errno : ENOSPC;
        return 0;
    }
    context.written += static_cast<std::int64_t>(length);
    if (context.onProgress != nullptr && *context.onProgress) {
        (*context.onProgress)(context.written, context.expected);
    }
    return length;
}

int reportProgress(void* userData, curl_off_t expected, curl_off_t /*received*/,
                   curl_off_t /*uploadExpected*/, curl_off_t /*uploaded*/) {
    auto& context = *static_cast<TransferContext*>(userData);
    context.expected = static_cast<std::int64_t>(expected);
    return context.stopToken->stop_requested() ? 1 : 0;
}

} // namespace

HubSession::HubSession(std::optional<ProxySettings> proxies, std::chrono::seconds idleLimit)
    : proxies_(std::move(proxies)), idleLimit_(idleLimit) {}

const HubSession& HubSession::shared() {
    static const HubSession session = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return HubSession(ModelRegistry::configureProxySettings(), std::chrono::seconds(1800));
    }();
    return session;
}

namespace {

int perform(const HubSession& session, const HubRequest& request, TransferContext& context) {
    const std::unique_ptr<CURL, CurlEasyDeleter> handle(curl_easy_init());
    if (!handle) {
        throw URLError(URLError::Code::resourceUnavailable, "The transfer could not be set up.");
    }
    CURL* const curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, maximumRedirects);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A custom Authorization header stays with the host it was meant for.
    curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const long idleSeconds = static_cast<long>(session.idleLimit().count());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, idleSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    const std::optional<ProxySettings>& proxies = session.proxies();
    const bool secure = request.url.starts_with("https:");
    const std::string proxy =
        proxies ? proxyText(secure ? proxies->https : proxies->http) : std::string();
    // An empty proxy means none: libcurl then reads no proxy variable itself.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &context);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);

    std::unique_ptr<curl_slist, CurlListDeleter> headers;
    if (request.bearerToken && HubSession::hostOf(request.url) == request.authorizedHost) {
        const std::string header = "Authorization: Bearer " + *request.bearerToken;
        headers.reset(curl_slist_append(nullptr, header.c_str()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    }

    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        throw CancellationError();
    }
    if (result == CURLE_WRITE_ERROR && context.writeErrno != 0) {
        throw std::filesystem::filesystem_error(
            "Could not write the downloaded file",
            std::error_code(context.writeErrno, std::generic_category()));
    }
    if (result != CURLE_OK) {
        throw URLError(urlErrorCode(result), curl_easy_strerror(result));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
}

} // namespace

HubResponse HubSession::fetch(const HubRequest& request, const std::stop_token& stopToken) const {
    HubResponse response;
    TransferContext context;
    context.stopToken = &stopToken;
    context.body = &response.body;
    response.statusCode = perform(*this, request, context);
    return response;
}

int HubSession::download(const HubRequest& request, const std::filesystem::path& file,
                         const ByteProgress& onProgress, const std::stop_token& stopToken) const {
    std::unique_ptr<std::FILE, FileCloser> output(std::fopen(file.c_str(), "wb"));
    if (!output) {
        throw std::filesystem::filesystem_error("Could not create the download file", file,
                                                std::error_code(errno, std::generic_category()));
    }
    TransferContext context;
    context.stopToken = &stopToken;
    context.onProgress = &onProgress;
    context.file = output.get();
    const int status = perform(*this, request, context);
    if (std::fclose(output.release()) != 0) {
        throw std::filesystem::filesystem_error("Could not write the downloaded file", file,
                                                std::error_code(errno, std::generic_category()));
    }
    return status;
}

} // namespace kestrune
