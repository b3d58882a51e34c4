#pragma once

#include "HubRequest.h"
#include "HubResponse.h"
#include "Kestrune/ProxySettings.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace kestrune {

// The transfer settings every hub request shares, made once per process:
// the proxies of ModelRegistry per scheme (without one, libcurl is told to
// use none, so it reads no other variable) and the idle limit after which a
// silent transfer fails as timed out.
class HubSession {
public:
    // Bytes written so far and bytes expected (0 when unknown).
    using ByteProgress = std::function<void(std::int64_t written, std::int64_t expected)>;

    HubSession(std::optional<ProxySettings> proxies, std::chrono::seconds idleLimit);

    // Proxies from ModelRegistry::configureProxySettings(), read on first use;
    // idle limit 1800 s.
    static const HubSession& shared();

    // One GET, the body kept in memory. Redirects (http and https only) are
    // followed. A transfer failure throws URLError; a stop request ends it
    // with CancellationError.
    HubResponse fetch(const HubRequest& request, const std::stop_token& stopToken = {}) const;

    // One GET streamed into `file` (created or truncated). Returns the status;
    // the file holds whatever body came. Throws like fetch(), and a write
    // failure (a full disk) as std::filesystem::filesystem_error.
    int download(const HubRequest& request, const std::filesystem::path& file,
                 const ByteProgress& onProgress, const std::stop_token& stopToken = {}) const;

    // The host of an address, lower-case as libcurl reads it; empty when the
    // address does not parse.
    static std::string hostOf(const std::string& url);

    const std::optional<ProxySettings>& proxies() const { return proxies_; }
    std::chrono::seconds idleLimit() const { return idleLimit_; }

private:
    std::optional<ProxySettings> proxies_;
    std::chrono::seconds idleLimit_;
};

} // namespace kestrune
