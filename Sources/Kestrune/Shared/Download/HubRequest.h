#pragma once

#include <optional>
#include <string>

namespace kestrune {

// One GET to the model hub: the address and, when the process has a hub
// token, the token for the "Authorization: Bearer" header. The header goes
// only to the host named in `authorizedHost`; a redirect elsewhere goes
// without it.
struct HubRequest {
    std::string url;
    std::optional<std::string> bearerToken;
    std::string authorizedHost;
};

} // namespace kestrune
