/*
 * Turns the findings on a transcript and the warnings on its import into an ordered list of
 * suggested re-runs. The requested language is first cut down to a bare code, then each rule that
 * applies calls one shared builder, which fills in the texts and the profile. The id, label and
 * detail helpers take the same language and channel, so the parts of a suggestion agree. A last
 * pass drops repeated profile ids, and nothing is kept between calls.
 */
#include "TranscriptionReprocessPlanner.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace velmora::TranscriptionReprocessPlanner {

namespace {

// "EN_us" gives "en"; absent, blank and "auto" give no language.
std::optional<QString> normalizedLanguageCode(const std::optional<QString>& language) {
    if (!language) {
        return std::nullopt;
    }
    const QString lowered = language->trimmed().toLower();
    // The test runs on trimmed, lower-cased text, so " AUTO " also counts as no language.
    if (lowered.isEmpty() || lowered == QLatin1String("auto")) {
        return std::nullopt;
    }
    QString dashed = lowered;
    dashed.replace(QLatin1Char('_'), QLatin1Char('-'));
    // "en_us" has become "en-us" here and splits into "en" and "us". Text made only of separators,
    // such as "-", leaves no pieces, and first() must not be called on an empty list.
    const QStringList pieces = dashed.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return std::nullopt;
    }
    return pieces.first();
}

QString channelPrefix(TranscriptionAudioChannelSelection selection) {
    switch (selection) {
    case TranscriptionAudioChannelSelection::left:
        return QStringLiteral("left-channel");
    case TranscriptionAudioChannelSelection::right:
        return QStringLiteral("right-channel");
    // Both mixes share the "forced" prefix, so for one language they get the same profile id and
    // deduplicated would keep only the first of them.
    case TranscriptionAudioChannelSelection::standardMonoMix:
    case TranscriptionAudioChannelSelection::dominantActiveChannel:
        break;
    }
    return QStringLiteral("forced");
}

// The id is built from the channel and the language alone: left with "en" gives
// "left-channel-en-vad-no-context", and the mono mix without a language gives
// "forced-vad-no-context". Ids are written to JSON, so a changed format no longer matches ids
// saved earlier.
QString profileID(const std::optional<QString>& languageCode,
                  TranscriptionAudioChannelSelection selection) {
    QString identifier = channelPrefix(selection);
    if (languageCode) {
        identifier += QLatin1Char('-') + *languageCode;
    }
    return identifier + QStringLiteral("-vad-no-context");
}

QString displayName(const std::optional<QString>& languageCode,
                    TranscriptionAudioChannelSelection selection) {
    const bool isLeft = selection == TranscriptionAudioChannelSelection::left;
    const bool isRight = selection == TranscriptionAudioChannelSelection::right;
    // With no language there is nothing to force, so these labels leave the word out; left with
    // "en" becomes "Left channel, forced EN, VAD" further down.
    if (!languageCode) {
        if (isLeft) {
            return QStringLiteral("Left channel, speech-aware");
        }
        if (isRight) {
            return QStringLiteral("Right channel, speech-aware");
        }
        return QStringLiteral("Speech-aware, reset context");
    }
    const QString upper = languageCode->toUpper();
    if (isLeft) {
        return QStringLiteral("Left channel, forced %1, VAD").arg(upper);
    }
    if (isRight) {
        return QStringLiteral("Right channel, forced %1, VAD").arg(upper);
    }
    return QStringLiteral("Forced %1, VAD, no prior context").arg(upper);
}

QString channelPhrase(TranscriptionAudioChannelSelection selection) {
    switch (selection) {
    case TranscriptionAudioChannelSelection::left:
        return QStringLiteral("the left channel only");
    case TranscriptionAudioChannelSelection::right:
        return QStringLiteral("the right channel only");
    case TranscriptionAudioChannelSelection::standardMonoMix:
    case TranscriptionAudioChannelSelection::dominantActiveChannel:
        break;
    }
    return QStringLiteral("the current mix");
}

QString detail(const std::optional<QString>& languageCode,
               TranscriptionAudioChannelSelection selection) {
    const QString language =
        languageCode ? languageCode->toUpper() : QStringLiteral("the selected language");
    // The note has to stay at the very end, because detailWithoutNote removes it only from there.
    return QStringLiteral("Reprocess locally using ") + language +
           QStringLiteral(", speech-aware segmentation, reset decoder context, and ") +
           channelPhrase(selection) + QStringLiteral(". ") +
           TranscriptionReprocessRecommendation::keepsCurrentNote.toString();
}

TranscriptionReprocessRecommendation
localVADNoContextRecommendation(const std::optional<QString>& languageCode,
                                TranscriptionAudioChannelSelection selection) {
    // The values are positional and follow the field order of the recommendation and its nested
    // profile. The id and the display name are both strings, so swapping them would still compile.
    return {QStringLiteral("Try local reprocess"),
            detail(languageCode, selection),
            {profileID(languageCode, selection), displayName(languageCode, selection), languageCode,
             selection, TranscriptionSegmentationPolicy::speechAwareVAD,
             TranscriptionDecoderContextPolicy::resetBetweenSpeechRegions,
             TranscriptionReprocessBackendPolicy::localOnly}};
}

// The first recommendation with an id wins and the planned order is kept; the set serves only for
// lookup, as it has no order of its own.
QList<TranscriptionReprocessRecommendation>
deduplicated(const QList<TranscriptionReprocessRecommendation>& recommendations) {
    QList<TranscriptionReprocessRecommendation> unique;
    QSet<QString> seenIDs;
    for (const auto& recommendation : recommendations) {
        if (!seenIDs.contains(recommendation.id())) {
            seenIDs.insert(recommendation.id());
            unique.append(recommendation);
        }
    }
    return unique;
}

bool containsAny(const QList<TranscriptionImportAudioWarning>& warnings,
                 std::initializer_list<TranscriptionImportAudioWarning> wanted) {
    return std::any_of(wanted.begin(), wanted.end(),
                       [&warnings](auto warning) { return warnings.contains(warning); });
}

} // namespace

QList<TranscriptionReprocessRecommendation>
recommendations(const TranscriptionQualityReport& qualityReport,
                const TranscriptionImportAudioDiagnostics& importDiagnostics,
                const std::optional<QString>& requestedLanguage) {
    using Warning = TranscriptionImportAudioWarning;
    const auto languageCode = normalizedLanguageCode(requestedLanguage);
    const auto& warnings = importDiagnostics.warnings;
    QList<TranscriptionReprocessRecommendation> planned;

    // Only a repeated loop counts here; an empty transcript or an incomplete capture does not
    // trigger a re-run by itself.
    const bool hasLoop = std::any_of(
        qualityReport.issues.begin(), qualityReport.issues.end(), [](const auto& issue) {
            return issue.kind == TranscriptionQualityIssueKind::repeatedLoop;
        });
    // A loop and a long silence together still add a single mix suggestion, since both lead to the
    // same profile.
    if (hasLoop ||
        containsAny(warnings, {Warning::longSilenceDetected, Warning::lowSpeechCoverageDetected})) {
        planned.append(localVADNoContextRecommendation(
            languageCode, TranscriptionAudioChannelSelection::standardMonoMix));
    }

    // The channel count is checked as well as the warnings, so a mono source gets no per-channel
    // suggestion. Whichever warning matched, both channels are offered, left first. A two-channel
    // source with a silent channel, a loop and language "en" thus yields three entries: mix, left,
    // right.
    if (importDiagnostics.channelCount >= 2 &&
        containsAny(warnings,
                    {Warning::stereoSourceWillBeMixedToMono, Warning::silentChannelDetected,
                     Warning::channelImbalanceDetected})) {
        planned.append(localVADNoContextRecommendation(languageCode,
                                                       TranscriptionAudioChannelSelection::left));
        planned.append(localVADNoContextRecommendation(languageCode,
                                                       TranscriptionAudioChannelSelection::right));
    }

    return deduplicated(planned);
}

} // namespace velmora::TranscriptionReprocessPlanner
