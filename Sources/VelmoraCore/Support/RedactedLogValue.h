#pragma once

#include <QLatin1StringView>

namespace velmora {

// What the log shows in place of a value of the user's own (a transcript, a
// file name, a link's text) unless private logging is on.
inline constexpr QLatin1StringView redacted{"<private>"};

} // namespace velmora
