#pragma once

#include "VelmoraCore/Text/TextProcessingOptions.h"

#include <QString>

// Turns a raw transcript into the text that is shown, stored and inserted,
// always in this order: filler words removed (when asked), custom
// replacements applied, runs of a repeated sentence collapsed, sentences
// capitalised (when asked), a final full stop added (when asked) and white
// space tidied. All functions are pure and safe from any thread.
namespace velmora::TextProcessor {

// The clean-up pipeline. Never applies an output format.
QString process(const QString& text, const TextProcessingOptions& options);

// Reshapes finished text for the output format: "bullets" turns two or more
// sentences into "- " lines, each ending in "." (a sentence ends where the
// capitalisation sees one: not at a decimal point, an abbreviation such as
// "e.g." or an initial); every other format
// ("plain", "markdown", ...) leaves the text as it is. Never cleans.
QString applyOutputFormat(const QString& text, const QString& format);

} // namespace velmora::TextProcessor
