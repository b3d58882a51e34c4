#pragma once

#include <stdexcept>

namespace kestrune::ml::ANEMemoryUtils {

// Why an aligned array or a view of one could not be made.
class ANEMemoryError : public std::runtime_error {
public:
    enum class Case {
        // The system could not provide the memory.
        allocationFailed,
        // A view would reach beyond the array it views.
        invalidShape,
        // The operation does not take arrays of this element type.
        unsupportedDataType,
    };

    explicit ANEMemoryError(Case errorCase);

    Case errorCase() const noexcept { return case_; }

    friend bool operator==(const ANEMemoryError& lhs, const ANEMemoryError& rhs) {
        return lhs.case_ == rhs.case_;
    }

private:
    Case case_;
};

} // namespace kestrune::ml::ANEMemoryUtils
