#pragma once

#include "VelmoraCore/Library/Records/TranscriptionRecord.h"

#include <QString>

#include <functional>

// A user's edit of a library record's text.
namespace velmora::TranscriptionRecordEditor {

// Receives the trimmed old and new texts of an edit that changed the text.
using LearnCorrection = std::function<void(const QString& original, const QString& edited)>;

// Trims white space and line breaks from the record's text and from
// editedText. An empty or unchanged edit changes nothing and answers false.
// Otherwise sets text to the trimmed edit with its word and character
// counts, calls learnCorrection (when given) with the trimmed old and new
// texts, and answers true. Does not save.
bool applyEdit(TranscriptionRecord& record, const QString& editedText,
               const LearnCorrection& learnCorrection = {});

} // namespace velmora::TranscriptionRecordEditor
