#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune::SayAsInterpreter {

// The English words to speak for a say-as element's content, read as the
// kind `interpretAs` names ("cardinal", "ordinal", "digits", "date" with its
// `format`, "time", "telephone", "fraction", "characters", ...). Content
// that cannot be read as that kind comes back as it is (trimmed of blanks
// for the known kinds); an unknown kind returns the content untouched.
// Never fails; safe on any thread.
std::string interpret(std::string_view content, std::string_view interpretAs,
                      const std::optional<std::string>& format);

} // namespace kestrune::SayAsInterpreter
