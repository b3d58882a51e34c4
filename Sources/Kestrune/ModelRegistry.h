#pragma once

#include "ModelRegistryError.h"
#include "ProxySettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Where the model hub is and how its addresses are formed. The hub is the
// public one unless the override or an environment variable names another
// server with the same address layout. Every address is the base, the fixed
// parts, the repository id and the path joined as plain text (nothing
// escaped, no slash removed) and must parse as a URL, else the operation
// throws ModelRegistryError::invalidURL with the text.
class ModelRegistry {
public:
    using Error = ModelRegistryError;

    // The public hub (https, host only).
    static constexpr std::string_view publicHubURL = "https://huggingface.co";

    // The override if one was set, else REGISTRY_URL, else
    // MODEL_REGISTRY_URL (their values unchanged, empty included), else the
    // public hub. Read afresh every time.
    static std::string baseURL();
    // Sets the override for the rest of the process.
    static void setBaseURL(std::string url);
    // The override as it stands, and putting a saved one back (absent
    // included), so a test leaves the process as it found it.
    static std::optional<std::string> baseURLOverride();
    static void restoreBaseURLOverride(std::optional<std::string> saved);

    // base/api/models/<repo>/<path>
    static std::string apiModels(std::string_view repo, std::string_view path);
    // base/api/datasets/<repo>/<path>
    static std::string apiDatasets(std::string_view repo, std::string_view path);
    // base/<repo>/resolve/main/<path>
    static std::string resolveModel(std::string_view repo, std::string_view path);
    // base/datasets/<repo>/resolve/main/<path>
    static std::string resolveDataset(std::string_view repo, std::string_view path);
    // base/datasets/<repo>/resolve/main, not checked.
    static std::string resolveDatasetBase(std::string_view repo);

    // The proxies named by the lower-case https_proxy and http_proxy (the
    // upper-case forms are not read), each needing a scheme, a host and a
    // port; nothing when neither gives one. Logs each proxy configured and a
    // warning for each value that is not a usable proxy address.
    static std::optional<ProxySettings> configureProxySettings();

private:
    enum class ProxyScheme {
        https,
        http,
    };

    static std::optional<ProxySettings::Endpoint> parseProxyURL(const std::string& value,
                                                                ProxyScheme type);
};

} // namespace kestrune
