#include "TextInsertionFallbackReason.h"

#include <utility>

namespace velmora {

TextInsertionFallbackReason TextInsertionFallbackReason::targetApplicationChanged(
    std::optional<TextInsertionTargetSnapshot> expected,
    std::optional<TextInsertionTargetSnapshot> actual) {
    return {Kind::targetApplicationChanged, std::move(expected), std::move(actual)};
}

TextInsertionFallbackReason TextInsertionFallbackReason::autoPasteDisabled() {
    return {Kind::autoPasteDisabled, std::nullopt, std::nullopt};
}

TextInsertionFallbackReason TextInsertionFallbackReason::accessibilityUnavailable() {
    return {Kind::accessibilityUnavailable, std::nullopt, std::nullopt};
}

TextInsertionFallbackReason TextInsertionFallbackReason::focusedTextFieldUnavailable() {
    return {Kind::focusedTextFieldUnavailable, std::nullopt, std::nullopt};
}

std::optional<QString> TextInsertionFallbackReason::userFacingDetail() const {
    switch (kind) {
    case Kind::targetApplicationChanged: {
        const QString from =
            expected ? expected->displayName() : QStringLiteral("the original app");
        const QString to = actual ? actual->displayName() : QStringLiteral("another app");
        return QStringLiteral("Copied to clipboard because focus moved from ") + from +
               QStringLiteral(" to ") + to + QStringLiteral(".");
    }
    case Kind::autoPasteDisabled:
        return QStringLiteral("Copied to clipboard. Press Ctrl+V to paste it where you want.");
    case Kind::accessibilityUnavailable:
        return QStringLiteral("Copied to clipboard because paste access is not enabled yet.");
    case Kind::focusedTextFieldUnavailable:
        return QStringLiteral(
            "Copied to clipboard because the focused field did not accept direct insertion.");
    }
    Q_UNREACHABLE();
    return std::nullopt;
}

QString TextInsertionFallbackReason::completionAction() const {
    switch (kind) {
    case Kind::autoPasteDisabled:
        return QStringLiteral("Copied");
    case Kind::targetApplicationChanged:
    case Kind::accessibilityUnavailable:
    case Kind::focusedTextFieldUnavailable:
        return QStringLiteral("Copied instead of pasted");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
