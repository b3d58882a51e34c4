#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>

namespace kestrune::ml::ANEMemoryUtils {

// The cases of ANEMemoryError.
enum class ANEMemoryErrorCase {
    // The system could not provide the memory.
    allocationFailed,
    // A view would reach beyond the array it views.
    invalidShape,
    // The operation does not take arrays of this element type.
    unsupportedDataType,
};

// Why an aligned array or a view of one could not be made.
class ANEMemoryError : public CaseError<ANEMemoryErrorCase> {
public:
    using Case = ANEMemoryErrorCase;

    explicit ANEMemoryError(Case errorCase);

    friend bool operator==(const ANEMemoryError& lhs, const ANEMemoryError& rhs) {
        return lhs.errorCase() == rhs.errorCase();
    }

private:
};

} // namespace kestrune::ml::ANEMemoryUtils
