/*
 * Maps each text insertion method to its persisted raw value and to the title and explanation
 * shown for it. Only the raw value has to stay stable, since stored settings are matched against
 * it.
 */
#include "TextInsertionMethod.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(TextInsertionMethod method) {
    switch (method) {
    case TextInsertionMethod::automatic:
        return QStringLiteral("automatic");
    case TextInsertionMethod::clipboardShortcut:
        return QStringLiteral("clipboardShortcut");
    }
    // Reached only by a value outside the enum, which is undefined behaviour; stored text must
    // therefore pass through textInsertionMethodFromRawValue first.
    Q_UNREACHABLE();
    return {};
}

std::optional<TextInsertionMethod> textInsertionMethodFromRawValue(const QString& rawValue) {
    // A method absent from allTextInsertionMethods is not among the candidates, even if toRawValue
    // knows it.
    return enumFromRawValue(allTextInsertionMethods, rawValue);
}

QString id(TextInsertionMethod method) {
    return toRawValue(method);
}

QString title(TextInsertionMethod method) {
    switch (method) {
    case TextInsertionMethod::automatic:
        return QStringLiteral("Automatic");
    case TextInsertionMethod::clipboardShortcut:
        return QStringLiteral("Clipboard Shortcut");
    }
    Q_UNREACHABLE();
    return {};
}

QString detail(TextInsertionMethod method) {
    switch (method) {
    case TextInsertionMethod::automatic:
        return QStringLiteral(
            "Use direct field insertion when available, then fall back to clipboard paste.");
    case TextInsertionMethod::clipboardShortcut:
        return QStringLiteral("Copy the transcript and send Ctrl+V after the configured delay.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
