/*
 * Turns a TranscriptionMode into a JSON object and back, refusing input that does not have the
 * expected shape. toJson writes the required fields at once and adds the optional texts afterwards
 * through insertIfPresent. fromJson reads through small typed helpers that either return a value
 * of the right type or throw TranscriptionModeDecodingError, so no partly filled mode can come
 * out. Both directions use the same Key constants, which keeps writer and reader in step.
 */
#include "TranscriptionMode.h"

#include "VelmoraCore/Enhancement/Modes/TranscriptionModeDecodingError.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"

#include <QJsonArray>

namespace velmora {
namespace {

namespace Key {
// These texts are the stored format. Changing one makes objects written earlier unreadable if the
// key is required, while an optional key would silently read as none.
constexpr QLatin1StringView id{"id"};
constexpr QLatin1StringView name{"name"};
constexpr QLatin1StringView icon{"icon"};
constexpr QLatin1StringView isBuiltIn{"isBuiltIn"};
constexpr QLatin1StringView aiEnabled{"aiEnabled"};
constexpr QLatin1StringView aiPrompt{"aiPrompt"};
constexpr QLatin1StringView aiProvider{"aiProvider"};
constexpr QLatin1StringView aiModel{"aiModel"};
constexpr QLatin1StringView useSelectedTextContext{"useSelectedTextContext"};
constexpr QLatin1StringView useApplicationContext{"useApplicationContext"};
constexpr QLatin1StringView useClipboardContext{"useClipboardContext"};
constexpr QLatin1StringView autoPaste{"autoPaste"};
constexpr QLatin1StringView language{"language"};
constexpr QLatin1StringView promptHints{"promptHints"};
constexpr QLatin1StringView examples{"examples"};
constexpr QLatin1StringView outputLanguage{"outputLanguage"};
constexpr QLatin1StringView input{"input"};
constexpr QLatin1StringView output{"output"};
} // namespace Key

// Being noreturn, it lets callers go on after their type check knowing the type fits. For
// Key::name and "a string" the message reads: Expected a string under "name". Both arguments go
// into one arg call, so a percent sign in the first is not taken for a placeholder.
[[noreturn]] void throwWrongType(QLatin1StringView key, const char* expected) {
    throw TranscriptionModeDecodingError(
        QStringLiteral("Expected %1 under \"%2\".").arg(QLatin1String(expected), key));
}

// Checked before converting, because toObject() turns any other kind of value into an empty
// object, and the error would then blame a missing key instead of the wrong type.
QJsonObject requireObject(const QJsonValue& value, const char* what) {
    if (!value.isObject()) {
        throw TranscriptionModeDecodingError(
            QStringLiteral("Expected %1 to be a JSON object.").arg(QLatin1String(what)));
    }
    return value.toObject();
}

QJsonValue requiredValue(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    // Only a missing key is undefined. An explicit null passes here and is refused by the caller's
    // type check, so {"name": null} is reported as a wrong type, not as a missing value.
    if (value.isUndefined()) {
        throw TranscriptionModeDecodingError(
            QStringLiteral("No value associated with key \"%1\".").arg(key));
    }
    return value;
}

QString requiredString(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = requiredValue(object, key);
    if (!value.isString()) {
        throwWrongType(key, "a string");
    }
    return value.toString();
}

bool requiredBoolean(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = requiredValue(object, key);
    // toBool() would quietly give false for a number or a string, so 1 or "true" must be stopped
    // here.
    if (!value.isBool()) {
        throwWrongType(key, "a Boolean");
    }
    return value.toBool();
}

std::optional<QString> optionalString(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    // Missing and null both mean none, but an empty string is a present value and comes back as
    // one.
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throwWrongType(key, "a string");
    }
    return value.toString();
}

QUuid requiredIdentifier(const QJsonObject& object) {
    const std::optional<QUuid> id =
        UUIDStringSupport::uuidFromString(requiredString(object, Key::id));
    // Text that is a string but no UUID gets its own message, apart from the missing key and wrong
    // type cases that requiredString has already dealt with.
    if (!id) {
        throw TranscriptionModeDecodingError(
            QStringLiteral("Attempted to decode a UUID from an invalid UUID string under \"id\"."));
    }
    return *id;
}

QList<ModeExample> decodeExamples(const QJsonObject& object) {
    const QJsonValue value = object.value(Key::examples);
    if (value.isUndefined() || value.isNull()) {
        return {};
    }
    if (!value.isArray()) {
        throwWrongType(Key::examples, "an array");
    }
    QList<ModeExample> examples;
    // One bad element fails the whole mode; none is skipped. An element {"input": "a"} throws
    // because "output" is missing. The order of the array is kept.
    for (const QJsonValue element : value.toArray()) {
        const QJsonObject example = requireObject(element, "each example");
        examples.append(
            ModeExample{requiredString(example, Key::input), requiredString(example, Key::output)});
    }
    return examples;
}

QJsonArray encodeExamples(const QList<ModeExample>& examples) {
    QJsonArray array;
    for (const ModeExample& example : examples) {
        array.append(QJsonObject{{Key::input, example.input}, {Key::output, example.output}});
    }
    return array;
}

void insertIfPresent(QJsonObject& object, QLatin1StringView key,
                     const std::optional<QString>& value) {
    // An absent text leaves no key at all rather than a null; optionalString reads both the same
    // way. A present but empty text is written, so it survives a round trip.
    if (value) {
        object.insert(key, *value);
    }
}

} // namespace

QJsonObject TranscriptionMode::toJson() const {
    QJsonObject object{
        {Key::id, UUIDStringSupport::canonicalString(id)},
        {Key::name, name},
        {Key::icon, icon},
        {Key::isBuiltIn, isBuiltIn},
        {Key::aiEnabled, aiEnabled},
        {Key::aiPrompt, aiPrompt},
        {Key::useSelectedTextContext, useSelectedTextContext},
        {Key::useApplicationContext, useApplicationContext},
        {Key::useClipboardContext, useClipboardContext},
        {Key::autoPaste, autoPaste},
        {Key::language, language},
        {Key::examples, encodeExamples(examples)},
    };
    insertIfPresent(object, Key::aiProvider, aiProvider);
    insertIfPresent(object, Key::aiModel, aiModel);
    insertIfPresent(object, Key::promptHints, promptHints);
    insertIfPresent(object, Key::outputLanguage, outputLanguage);
    return object;
}

TranscriptionMode TranscriptionMode::fromJson(const QJsonValue& value) {
    // The initialisers below run in order, so the first bad field decides the error: an object
    // lacking both "id" and "name" is reported for "id". The designators must follow the order in
    // which the struct declares its fields.
    const QJsonObject object = requireObject(value, "a mode");
    return TranscriptionMode{
        .id = requiredIdentifier(object),
        .name = requiredString(object, Key::name),
        .icon = requiredString(object, Key::icon),
        .isBuiltIn = requiredBoolean(object, Key::isBuiltIn),
        .aiEnabled = requiredBoolean(object, Key::aiEnabled),
        .aiPrompt = requiredString(object, Key::aiPrompt),
        .aiProvider = optionalString(object, Key::aiProvider),
        .aiModel = optionalString(object, Key::aiModel),
        .useSelectedTextContext = requiredBoolean(object, Key::useSelectedTextContext),
        .useApplicationContext = requiredBoolean(object, Key::useApplicationContext),
        .useClipboardContext = requiredBoolean(object, Key::useClipboardContext),
        .autoPaste = requiredBoolean(object, Key::autoPaste),
        .language = requiredString(object, Key::language),
        .promptHints = optionalString(object, Key::promptHints),
        .examples = decodeExamples(object),
        .outputLanguage = optionalString(object, Key::outputLanguage),
    };
}

} // namespace velmora
