#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// The common part of an error type that is an enumeration of cases with a
// description each: the case and what() (the description). An error type
// derives from CaseError<ItsCases>, names the enumeration `Case` and adds
// only its factories, texts and payloads.
template <typename CaseEnum>
class CaseError : public std::runtime_error {
public:
    using Case = CaseEnum;

    Case errorCase() const noexcept { return case_; }

protected:
    CaseError(Case errorCase, const std::string& description)
        : std::runtime_error(description), case_(errorCase) {}

private:
    Case case_;
};

} // namespace kestrune
