#pragma once

namespace kestrune {

// What loading known speakers does with a listed speaker whose id is already
// stored: reset first empties the database (keeping permanent speakers when
// asked) and then overwrites; merge folds the listed speaker into the stored
// one; overwrite replaces the stored one; skip keeps it.
enum class SpeakerInitializationMode {
    reset,
    merge,
    overwrite,
    skip,
};

} // namespace kestrune
