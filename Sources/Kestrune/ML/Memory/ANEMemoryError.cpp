/*
 * Gives each memory error case its text name and passes both to CaseError; the switch has no
 * default, so a value without a label gets an empty name.
 */
#include "ANEMemoryError.h"

namespace kestrune::ml::ANEMemoryUtils {
namespace {

const char* caseName(ANEMemoryError::Case errorCase) {
    switch (errorCase) {
    case ANEMemoryError::Case::allocationFailed:
        return "allocationFailed";
    case ANEMemoryError::Case::invalidShape:
        return "invalidShape";
    case ANEMemoryError::Case::unsupportedDataType:
        return "unsupportedDataType";
    }
    return "";
}

} // namespace

ANEMemoryError::ANEMemoryError(Case errorCase) : CaseError(errorCase, caseName(errorCase)) {}

} // namespace kestrune::ml::ANEMemoryUtils
