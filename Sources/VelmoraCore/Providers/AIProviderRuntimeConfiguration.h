#pragma once

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/ProviderEndpoints.h"

#include <QString>

namespace velmora {

enum class AIProvider;

// The request base URLs of the language-model providers.
namespace AIProviderRuntimeConfiguration {

// The local model server when the user has set no address: plain HTTP on the
// loopback address, port 11434, no path.
inline const QString defaultOllamaBaseURL = QStringLiteral("http://127.0.0.1:11434");

// The local server's address as stored under "ollamaBaseURL", not trimmed;
// defaultOllamaBaseURL when nothing is stored.
QString rawOllamaBaseURL(const UserDefaultsStore& defaults);

// The provider's host (from endpoints) followed by its API path; for the local
// server, rawOllamaBaseURL followed by "/v1", so a stored trailing "/" gives
// "//v1".
QString baseURL(AIProvider provider, const UserDefaultsStore& defaults,
                const ProviderEndpoints& endpoints = {});

} // namespace AIProviderRuntimeConfiguration
} // namespace velmora
