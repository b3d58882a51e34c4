/*
 * Moves the constructor's arguments into the fields of a result, leaving the values unchecked.
 */
#include "TranscriptionResult.h"

#include <utility>

namespace velmora {

// The parameters share the fields' names: inside each initializer's parentheses the name means the
// parameter, so std::move empties the argument, not the field.
TranscriptionResult::TranscriptionResult(QString text, std::optional<QString> language,
                                         double duration, std::optional<QString> requestedLanguage,
                                         std::optional<QList<TranscriptionSegment>> segments,
                                         TranscriptionQualityReport qualityReport)
    : text(std::move(text))
    , language(std::move(language))
    , requestedLanguage(std::move(requestedLanguage))
    , duration(duration)
    , segments(std::move(segments))
    , qualityReport(std::move(qualityReport)) {}

} // namespace velmora
