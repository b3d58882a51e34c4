#pragma once

#include <string>
#include <string_view>

namespace kestrune::HubPath {

// A repository-relative path as it goes into a hub address: every byte
// outside the URL path's allowed characters percent-encoded, "/" kept as the
// separator of its components. A server that decodes the address once finds
// exactly this path: a "#" or "?" starts no fragment or query, "%2F" stays
// three characters of one name, "%2e%2e" names a folder of that name and
// never the one above.
std::string escaped(std::string_view path);

} // namespace kestrune::HubPath
