/*
 * Maps each recording display style to its stored raw value and to the English texts shown for it.
 * Raw values are persisted, so changing one would orphan settings already stored, while the titles
 * and descriptions can change freely.
 */
#include "RecordingDisplayStyle.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(RecordingDisplayStyle style) {
    switch (style) {
    case RecordingDisplayStyle::panel:
        return QStringLiteral("panel");
    case RecordingDisplayStyle::notch:
        return QStringLiteral("notch");
    }
    // The switch has no default, so a compiler can warn of an unhandled style; reaching this point
    // with a value outside the enum is undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

std::optional<RecordingDisplayStyle> recordingDisplayStyleFromRawValue(const QString& rawValue) {
    // Candidates come from allRecordingDisplayStyles, so a new style belongs in that array as well
    // as in the switches.
    return enumFromRawValue(allRecordingDisplayStyles, rawValue);
}

QString id(RecordingDisplayStyle style) {
    return toRawValue(style);
}

QString title(RecordingDisplayStyle style) {
    switch (style) {
    case RecordingDisplayStyle::panel:
        return QStringLiteral("Floating Panel");
    case RecordingDisplayStyle::notch:
        return QStringLiteral("Top Strip");
    }
    Q_UNREACHABLE();
    return {};
}

QString subtitle(RecordingDisplayStyle style) {
    switch (style) {
    case RecordingDisplayStyle::panel:
        return QStringLiteral("Full waveform and transcript feedback");
    case RecordingDisplayStyle::notch:
        return QStringLiteral("Compact top-edge presence for focused work");
    }
    Q_UNREACHABLE();
    return {};
}

QString settingsFootnote(RecordingDisplayStyle style) {
    switch (style) {
    case RecordingDisplayStyle::panel:
        return QStringLiteral(
            "Best when you want to see live waveform, context, and transcript previews.");
    case RecordingDisplayStyle::notch:
        return QStringLiteral(
            "Best when you want a lighter recorder that stays at the top edge of the screen.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
