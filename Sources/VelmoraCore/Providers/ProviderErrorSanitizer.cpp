/*
 * Joins name, status and fixed advice: "Example" and 429 give "Example returned HTTP 429."
 * followed by the advice.
 */
#include "ProviderErrorSanitizer.h"

namespace velmora::ProviderErrorSanitizer {

QString safeHTTPMessage(const QString& providerName, int statusCode) {
    return providerName + QStringLiteral(" returned HTTP ") + QString::number(statusCode) +
           QStringLiteral(". Check credentials, quota, provider status, or the selected model.");
}

} // namespace velmora::ProviderErrorSanitizer
