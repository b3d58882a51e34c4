/*
 * Runs single hub GETs through libcurl, with the body going to memory or to a file. fetch() and
 * download() each fill a TransferContext and hand it to perform(), which configures a fresh
 * handle, blocks until the transfer ends and translates failures into exceptions. During the
 * transfer libcurl calls back into writeBody for data and reportProgress for the expected size and
 * stop requests, both sharing that context. An HTTP error status is not a failure here: it is
 * returned like any other for the caller to judge.
 */
#include "HubSession.h"

#include "CurlLibrary.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "URLError.h"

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

// One row of the table below, searched from the top for the first match.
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
    void operator()(CURL* handle) const { CurlLibrary::shared().easyCleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { CurlLibrary::shared().slistFreeAll(list); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { CurlLibrary::shared().urlCleanup(url); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

// perform() compares this result with the request's authorized host to decide whether the token is
// sent.
std::string HubSession::hostOf(const std::string& url) {
    const std::unique_ptr<CURLU, CurlUrlDeleter> parsed(CurlLibrary::shared().url());
    char* host = nullptr;
    if (!parsed ||
        CurlLibrary::shared().urlSet(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        CurlLibrary::shared().urlGet(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        return {};
    }
    // libcurl allocated the host text, so it is copied before being given back to libcurl's own
    // free.
    std::string result(host);
    CurlLibrary::shared().free(host);
    return result;
}

namespace {

std::string proxyText(const std::optional<ProxySettings::Endpoint>& endpoint) {
    return endpoint ? "http://" + endpoint->host + ":" + std::to_string(endpoint->port) : "";
}

// The state libcurl's callbacks reach while one transfer runs.
struct TransferContext {
    // The pointers are borrowed from the caller of perform(), which blocks, so their targets
    // outlive the transfer.
    const std::stop_token* stopToken = nullptr;
    const HubSession::ByteProgress* onProgress = nullptr;
    // Set by fetch(). When it is null, writeBody uses `file`, so one of the two must be set.
    std::string* body = nullptr;
    std::FILE* file = nullptr;
    std::int64_t written = 0;
    std::int64_t expected = 0;
    // The reason a file write failed, kept because libcurl reports only a general write error. 0
    // means no file write failed.
    int writeErrno = 0;
};

// Takes one piece of the body. Returning fewer bytes than were offered makes libcurl stop with
// CURLE_WRITE_ERROR, which perform() turns into a file-system error using the saved errno.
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
    // The pointer is null for in-memory fetches, and the function it points to may itself be
    // empty, so both are tested before the call.
    if (context.onProgress != nullptr && *context.onProgress) {
        (*context.onProgress)(context.written, context.expected);
    }
    return length;
}

// libcurl calls this regularly, also while no data arrives, which lets a stop request end a
// stalled transfer. A nonzero return aborts it with CURLE_ABORTED_BY_CALLBACK. The expected size
// is stored here for writeBody to report and is 0 while unknown.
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
    // A function-local static is initialized once even when several threads arrive together, so
    // later changes to the proxy settings do not reach this session.
    static const HubSession session(ModelRegistry::configureProxySettings(),
                                    std::chrono::seconds(1800));
    return session;
}

namespace {

// Returns the final HTTP status, after redirects. The handle is made anew per call, so no option,
// header or connection carries over from one request to the next.
int perform(const HubSession& session, const HubRequest& request, TransferContext& context) {
    const CurlLibrary& curl = CurlLibrary::shared();
    const std::unique_ptr<CURL, CurlEasyDeleter> handle(curl.easyInit());
    if (!handle) {
        throw URLError(URLError::Code::resourceUnavailable, "The transfer could not be set up.");
    }
    CURL* const transfer = handle.get();
    curl.easySetopt(transfer, CURLOPT_URL, request.url.c_str());
    curl.easySetopt(transfer, CURLOPT_HTTPGET, 1L);
    curl.easySetopt(transfer, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easySetopt(transfer, CURLOPT_MAXREDIRS, maximumRedirects);
    // Limits both the first address and redirects to web schemes, so a redirect cannot lead
    // libcurl to, say, a "file:" address.
    curl.easySetopt(transfer, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easySetopt(transfer, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A custom Authorization header stays with the host it was meant for.
    curl.easySetopt(transfer, CURLOPT_UNRESTRICTED_AUTH, 0L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a process with
    // several threads.
    curl.easySetopt(transfer, CURLOPT_NOSIGNAL, 1L);
    const long idleSeconds = static_cast<long>(session.idleLimit().count());
    curl.easySetopt(transfer, CURLOPT_CONNECTTIMEOUT, idleSeconds);
    // Together with the next line this is the idle limit: a transfer averaging under 1 byte per
    // second for that many seconds fails as timed out. A slow but moving download has no limit on
    // its total time.
    curl.easySetopt(transfer, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.easySetopt(transfer, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    const std::optional<ProxySettings>& proxies = session.proxies();
    const bool secure = request.url.starts_with("https:");
    const std::string proxy =
        proxies ? proxyText(secure ? proxies->https : proxies->http) : std::string();
    // An empty proxy means none: libcurl then reads no proxy variable itself.
    curl.easySetopt(transfer, CURLOPT_PROXY, proxy.c_str());
    curl.easySetopt(transfer, CURLOPT_WRITEFUNCTION, writeBody);
    curl.easySetopt(transfer, CURLOPT_WRITEDATA, &context);
    // libcurl leaves the progress callback uncalled unless this is 0, and stop requests would then
    // go unnoticed.
    curl.easySetopt(transfer, CURLOPT_NOPROGRESS, 0L);
    curl.easySetopt(transfer, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl.easySetopt(transfer, CURLOPT_XFERINFODATA, &context);

    // libcurl keeps only a pointer to the list, so it is declared out here to live until the
    // transfer is over.
    std::unique_ptr<curl_slist, CurlListDeleter> headers;
    // For an address that belongs to another host the request still goes out, just without the
    // token.
    if (request.bearerToken && HubSession::hostOf(request.url) == request.authorizedHost) {
        const std::string header = "Authorization: Bearer " + *request.bearerToken;
        headers.reset(curl.slistAppend(nullptr, header.c_str()));
        curl.easySetopt(transfer, CURLOPT_HTTPHEADER, headers.get());
    }

    const CURLcode result = curl.easyPerform(transfer);
    // An abort can only come from reportProgress seeing a stop request, so it is told apart from
    // transport errors before the general mapping.
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        throw CancellationError();
    }
    // Checked ahead of the general case so that a full disk is reported as such and not as an
    // unknown URL error.
    if (result == CURLE_WRITE_ERROR && context.writeErrno != 0) {
        throw std::filesystem::filesystem_error(
            "Could not write the downloaded file",
            std::error_code(context.writeErrno, std::generic_category()));
    }
    if (result != CURLE_OK) {
        throw URLError(urlErrorCode(result), curl.easyStrerror(result));
    }
    long status = 0;
    curl.easyGetinfo(transfer, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
}

} // namespace

HubResponse HubSession::fetch(const HubRequest& request, const std::stop_token& stopToken) const {
    HubResponse response;
    // onProgress and file stay null, which sends the body to memory without progress reports.
    TransferContext context;
    context.stopToken = &stopToken;
    context.body = &response.body;
    response.statusCode = perform(*this, request, context);
    return response;
}

int HubSession::download(const HubRequest& request, const std::filesystem::path& file,
                         const ByteProgress& onProgress, const std::stop_token& stopToken) const {
    // Mode "wb" empties an existing file, so a repeated attempt starts from zero bytes.
    std::unique_ptr<std::FILE, FileCloser> output(std::fopen(file.c_str(), "wb"));
    if (!output) {
        throw std::filesystem::filesystem_error("Could not create the download file", file,
                                                std::error_code(errno, std::generic_category()));
    }
    TransferContext context;
    context.stopToken = &stopToken;
    context.onProgress = &onProgress;
    context.file = output.get();
    // If this throws, `output` closes the file on the way out and what was written so far stays on
    // disk.
    const int status = perform(*this, request, context);
    // Closing flushes the last buffered bytes, so a full disk may show up only here. release()
    // gives up ownership first, which prevents a second close.
    if (std::fclose(output.release()) != 0) {
        throw std::filesystem::filesystem_error("Could not write the downloaded file", file,
                                                std::error_code(errno, std::generic_category()));
    }
    return status;
}

} // namespace kestrune
