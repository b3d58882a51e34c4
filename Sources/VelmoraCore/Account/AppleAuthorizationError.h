#pragma once

#include <QString>

// The domain and codes of Apple ID authorization failures, carried by a
// PlatformError.
namespace velmora::AppleAuthorizationError {

inline const QString domain = QStringLiteral("com.apple.AuthenticationServices.AuthorizationError");
// The user cancelled the sheet.
inline constexpr int canceled = 1001;
// The authorization failed.
inline constexpr int failed = 1004;

} // namespace velmora::AppleAuthorizationError
