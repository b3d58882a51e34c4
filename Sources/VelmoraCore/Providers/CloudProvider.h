#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmora {

// A cloud speech-to-text provider. The raw value is its identifier: the key of
// its circuit breaker, its consent identifier and how it is stored.
enum class CloudProvider {
    openAI,
    deepgram,
    groq,
};

inline constexpr std::array allCloudProviders{
    CloudProvider::openAI,
    CloudProvider::deepgram,
    CloudProvider::groq,
};

QString toRawValue(CloudProvider provider);
std::optional<CloudProvider> cloudProviderFromRawValue(const QString& rawValue);

// "com.dantrel.apikey." followed by the lower-cased raw value: the Secret
// Service item of the provider's key.
QString keychainKey(CloudProvider provider);
// The same under the older "com.velmora.apikey." prefix, still read.
QString legacyKeychainKey(CloudProvider provider);
// The model used when the caller names none.
QString defaultModel(CloudProvider provider);
// The models offered for the provider, the default first.
QStringList availableModels(CloudProvider provider);
// An example of the provider's key format for an empty key field.
QString placeholder(CloudProvider provider);

} // namespace velmora
