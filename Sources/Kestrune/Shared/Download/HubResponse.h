#pragma once

#include <string>

namespace kestrune {

// The HTTP status of an answered request and, for in-memory fetches, its
// body.
struct HubResponse {
    int statusCode = 0;
    std::string body;
};

} // namespace kestrune
