#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

// Reading the package's JSON texts: model-folder files and hub replies.
namespace kestrune::JsonText {

// The document of the whole text, as nlohmann::json::parse reads it, except
// that a number beyond a double's range ("1e400"), which nlohmann reports as
// out_of_range, throws nlohmann::json::parse_error like any other text that
// is not JSON: the readers' callers meet the one error they document.
nlohmann::json parse(std::string_view text);

} // namespace kestrune::JsonText
