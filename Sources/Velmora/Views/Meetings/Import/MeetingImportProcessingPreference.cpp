/*
 * Maps each import preference to its stored name, its display texts and the transcription profile
 * for the first run. The functions are stateless, and the import sheet uses the three text
 * functions to name, label and explain its choices.
 */
#include "MeetingImportProcessingPreference.h"

namespace velmora {

QString toRawValue(MeetingImportProcessingPreference preference) {
    switch (preference) {
    case MeetingImportProcessingPreference::standard:
        return QStringLiteral("standard");
    case MeetingImportProcessingPreference::speechAware:
        return QStringLiteral("speechAware");
    }
    // Reached for a value outside the enumerators, which a cast from an integer can produce; the
    // result is then a null string. With no default case, compilers can warn when a new enumerator
    // is not handled.
    return {};
}

QString title(MeetingImportProcessingPreference preference) {
    switch (preference) {
    case MeetingImportProcessingPreference::standard:
        return QStringLiteral("Standard");
    case MeetingImportProcessingPreference::speechAware:
        return QStringLiteral("Speech-aware");
    }
    return {};
}

QString explanation(MeetingImportProcessingPreference preference) {
    switch (preference) {
    case MeetingImportProcessingPreference::standard:
        return QStringLiteral("Use the normal import path for clear recordings.");
    case MeetingImportProcessingPreference::speechAware:
        return QStringLiteral("Use this for long gaps, sparse speech, or repeated-loop risk.");
    }
    return {};
}

std::optional<TranscriptionReprocessProfile>
initialReprocessProfile(MeetingImportProcessingPreference preference) {
    // Tests for the one preference that has a profile, so an enumerator added later yields none
    // until it is handled here.
    if (preference != MeetingImportProcessingPreference::speechAware) {
        return std::nullopt;
    }
    return TranscriptionReprocessProfile{
        .id = QStringLiteral("forced-vad-no-context"),
        .displayName = QStringLiteral("Speech-aware, reset context"),
        .languageOverride = std::nullopt,
        .audioChannelSelection = TranscriptionAudioChannelSelection::standardMonoMix,
        .segmentationPolicy = TranscriptionSegmentationPolicy::speechAwareVAD,
        .decoderContextPolicy = TranscriptionDecoderContextPolicy::resetBetweenSpeechRegions,
        .backendPolicy = TranscriptionReprocessBackendPolicy::localOnly,
    };
}

} // namespace velmora
