#pragma once

#include "VelmoraCore/Library/Records/TranscriptionRecord.h"

namespace velmora {

// How much of each transcription record a fetch reads.
enum class LibraryRecordForm {
    // Every field as stored.
    complete,
    // The form the library's list holds, small enough for a library of
    // 100,000 long records: a text longer than listingTextLength characters
    // keeps only its start (leading white space skipped), enough for a row's
    // two-line preview, and is marked isTextAbbreviated. Every other field is
    // complete.
    listing,
};

// In Unicode scalar values, as SQLite counts them.
inline constexpr int listingTextLength = 400;

// The listing form of a complete record, the same a listing fetch reads.
TranscriptionRecord listingFormOf(TranscriptionRecord record);

} // namespace velmora
