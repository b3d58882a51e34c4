/*
 * Reads the clean-up options from a preferences store, one value at a time. The two switches that
 * default to on go through storedBooleanOr, so a missing value is not taken for false, and the
 * replacements are decoded from stored bytes. A value that cannot be used affects only its own
 * option, so the caller still gets a complete set.
 */
#include "TextProcessingOptions.h"

#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Text/CustomReplacementsCodec.h"

#include <QLoggingCategory>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(textProcessorLog, "com.dantrel.TextProcessor")

using Defaults = AppPreferencesDefaults;
using Keys = AppPreferencesKeys;

// The type is checked before converting, so a stored string "false" or number 0 gives the
// fallback, not a converted value.
bool storedBooleanOr(const UserDefaultsStore& defaults, QLatin1StringView key, bool fallback) {
    const QVariant value = defaults.object(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

QMap<QString, QString> storedCustomReplacements(const UserDefaultsStore& defaults) {
    const std::optional<QByteArray> data = defaults.data(Keys::customReplacements);
    // Absent data is the ordinary unset state and is not logged, unlike data that fails to decode.
    if (!data) {
        return {};
    }
    QString error;
    std::optional<CustomReplacementsCodec::Replacements> replacements =
        CustomReplacementsCodec::decode(*data, error);
    if (!replacements) {
        qCCritical(textProcessorLog).noquote()
            << QStringLiteral("Failed to decode custom replacements: %1").arg(error);
        return {};
    }
    return std::move(*replacements);
}

} // namespace

TextProcessingOptions TextProcessingOptions::fromUserDefaults(const UserDefaultsStore& defaults) {
    TextProcessingOptions options;
    options.customReplacements = storedCustomReplacements(defaults);
    options.removeFillerWords = defaults.boolean(Keys::removeFillerWords);
    options.autoCapitalize =
        storedBooleanOr(defaults, Keys::autoCapitalize, Defaults::autoCapitalize);
    options.autoPunctuate = storedBooleanOr(defaults, Keys::autoPunctuate, Defaults::autoPunctuate);
    return options;
}

} // namespace velmora
