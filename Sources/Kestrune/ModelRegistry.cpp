/*
 * Builds the addresses from which models and datasets are listed and downloaded, and reads proxy
 * settings from the environment. The URL builders ask baseURL() afresh on each call, join the
 * pieces and, except for resolveDatasetBase(), pass the result through libcurl's parser before
 * returning it. The one piece of mutable state is the base URL override, kept behind a mutex, so a
 * change applies to the next URL built and not to those already handed out. Proxy values go
 * through the same parser, but a bad one is logged and dropped where a bad registry URL throws.
 */
#include "ModelRegistry.h"

#include "Kestrune/Shared/Download/CurlLibrary.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"

#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace kestrune {

namespace {

struct BaseURLOverride {
    // Guards value; both functions that touch the override hold it for the whole read or write.
    std::mutex mutex;
    std::optional<std::string> value;
};

// A function-local static is created on first use, so the override also works when called during
// the static initialization of another source file.
BaseURLOverride& overrideHolder() {
    static BaseURLOverride instance;
    return instance;
}

const AppLogger& registryLogger() {
    static const AppLogger logger{std::string(LoggerCategories::modelRegistry)};
    return logger;
}

// Copies the value, since the pointer from getenv may not survive later changes to the
// environment. A variable set to nothing yields an empty string, not nullopt, and so still counts
// as set.
std::optional<std::string> environmentValue(const char* name) {
    if (const char* value = std::getenv(name)) {
        return std::string(value);
    }
    return std::nullopt;
}

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { CurlLibrary::shared().urlCleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

struct CurlStringDeleter {
    void operator()(char* text) const { CurlLibrary::shared().free(text); }
};

// `text` parsed by libcurl's URL parser (a scheme is required); nothing when
// it does not parse.
CurlUrl parsedURL(const std::string& text) {
    CurlUrl url(CurlLibrary::shared().url());
    // The handle is tested first because its allocation can fail, and urlSet must not be given a
    // null handle.
    if (!url ||
        CurlLibrary::shared().urlSet(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return nullptr;
    }
    return url;
}

std::optional<std::string> urlPart(const CurlUrl& url, CURLUPart part) {
    char* raw = nullptr;
    // With flags of 0, libcurl reports a missing port as an error and does not fill in the
    // scheme's default, so a URL without an explicit port gives nothing for CURLUPART_PORT.
    if (CurlLibrary::shared().urlGet(url.get(), part, &raw, 0) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    // libcurl allocated this text, so it has to go back through libcurl's own free. Taking
    // ownership before the copy releases it even if building the string throws.
    const std::unique_ptr<char, CurlStringDeleter> owned(raw);
    return std::string(owned.get());
}

// The parser only decides yes or no: the text comes back exactly as it was joined, with nothing
// normalised or escaped.
std::string checkedURL(std::string text) {
    if (!parsedURL(text)) {
        throw ModelRegistryError::invalidURL(std::move(text));
    }
    return text;
}

std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) {
        text.append(piece);
    }
    return text;
}

} // namespace

// The first source that is set wins: the override, then REGISTRY_URL, then MODEL_REGISTRY_URL,
// then the public hub. The value is not checked here.
std::string ModelRegistry::baseURL() {
    if (std::optional<std::string> value = baseURLOverride()) {
        return *value;
    }
    if (std::optional<std::string> value = environmentValue("REGISTRY_URL")) {
        return *value;
    }
    if (std::optional<std::string> value = environmentValue("MODEL_REGISTRY_URL")) {
        return *value;
    }
    return std::string(publicHubURL);
}

// Does not parse the URL, so one that is malformed shows up only when a checked builder throws
// invalidURL.
void ModelRegistry::setBaseURL(std::string url) {
    restoreBaseURLOverride(std::move(url));
}

// Returns a copy made under the lock. Paired with restoreBaseURLOverride(), it lets a caller save
// the override, change it and put it back.
std::optional<std::string> ModelRegistry::baseURLOverride() {
    BaseURLOverride& holder = overrideHolder();
    const std::lock_guard lock(holder.mutex);
    return holder.value;
}

// Passing nullopt removes the override, and baseURL() goes back to the environment variables.
void ModelRegistry::restoreBaseURLOverride(std::optional<std::string> saved) {
    BaseURLOverride& holder = overrideHolder();
    const std::lock_guard lock(holder.mutex);
    holder.value = std::move(saved);
}

std::string ModelRegistry::apiModels(std::string_view repo, std::string_view path) {
    // The string from baseURL() is a temporary seen through a string_view; it lives until the end
    // of this full expression, by which time joined() has copied it. For repo "a/b" and path
    // "c.json" the part after the base is "/api/models/a/b/c.json".
    return checkedURL(joined({baseURL(), "/api/models/", repo, "/", path}));
}

std::string ModelRegistry::apiDatasets(std::string_view repo, std::string_view path) {
    return checkedURL(joined({baseURL(), "/api/datasets/", repo, "/", path}));
}

std::string ModelRegistry::resolveModel(std::string_view repo, std::string_view path) {
    return checkedURL(joined({baseURL(), "/", repo, "/resolve/main/", path}));
}

std::string ModelRegistry::resolveDataset(std::string_view repo, std::string_view path) {
    return checkedURL(joined({baseURL(), "/datasets/", repo, "/resolve/main/", path}));
}

// The same prefix that resolveDataset() uses, without a trailing slash, so a caller adds "/" and
// the path. It is not run through checkedURL() and does not throw invalidURL.
std::string ModelRegistry::resolveDatasetBase(std::string_view repo) {
    return joined({baseURL(), "/datasets/", repo, "/resolve/main"});
}

// The two variables are handled independently, so one bad value does not discard the other. The
// result is nullopt when neither gives a usable endpoint.
std::optional<ProxySettings> ModelRegistry::configureProxySettings() {
    ProxySettings settings;
    if (const std::optional<std::string> value = environmentValue("https_proxy")) {
        settings.https = parseProxyURL(*value, ProxyScheme::https);
    }
    if (const std::optional<std::string> value = environmentValue("http_proxy")) {
        settings.http = parseProxyURL(*value, ProxyScheme::http);
    }
    if (!settings.https && !settings.http) {
        return std::nullopt;
    }
    return settings;
}

// The scheme type only selects the wording of the log messages. The endpoint keeps just the host
// and port; other parts of the URL are not carried over.
std::optional<ProxySettings::Endpoint> ModelRegistry::parseProxyURL(const std::string& value,
                                                                    ProxyScheme type) {
    const std::string typeName = type == ProxyScheme::https ? "HTTPS" : "HTTP";
    const CurlUrl url = parsedURL(value);
    std::optional<std::string> host;
    std::optional<std::string> portText;
    if (url) {
        host = urlPart(url, CURLUPART_HOST);
        portText = urlPart(url, CURLUPART_PORT);
    }
    int port = 0;
    // The port has to be written out in the value. Without one, portText is empty, the test stops
    // before from_chars, and the value is rejected below even if its scheme has a well-known port.
    const bool portParses =
        portText &&
        std::from_chars(portText->data(), portText->data() + portText->size(), port).ec ==
            std::errc();
    if (!host || host->empty() || !portParses) {
        registryLogger().warning("Invalid " + typeName + " proxy URL: " + value);
        return std::nullopt;
    }
    registryLogger().info("Configured " + typeName + " proxy: " + *host + ":" +
                          std::to_string(port));
    return ProxySettings::Endpoint{*host, port};
}

} // namespace kestrune
