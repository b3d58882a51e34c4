#pragma once

#include <QString>

namespace velmora::ProviderErrorSanitizer {

// The message for a provider's failed HTTP reply. It names the provider and
// the status only: the reply's body is never part of it.
QString safeHTTPMessage(const QString& providerName, int statusCode);

} // namespace velmora::ProviderErrorSanitizer
