/*
 * Scans a launch's arguments for the hotkey option, in either spelling, and turns the word of its
 * first occurrence into a command.
 */
#include "HotkeyCommandArgument.h"

#include <QString>

#include <string_view>

namespace velmora {

HotkeyCommandArgument HotkeyCommandArgument::find(int argc, const char* const* argv) {
    static constexpr std::string_view option = "--hotkey";
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument(argv[index]);
        std::optional<std::string_view> word;
        if (argument == option) {
            // When the option is the last argument, word stays empty and the result is present
            // without a command.
            if (index + 1 < argc) {
                word = argv[index + 1];
            }
        } else if (argument.starts_with(option) && argument.size() > option.size() &&
                   argument[option.size()] == '=') {
            word = argument.substr(option.size() + 1);
        } else {
            // An argument such as --hotkeys, where no '=' follows the option's name, is passed
            // over.
            continue;
        }
        if (!word) {
            return {true, std::nullopt};
        }
        return {true, hotkeyCommandFromRawValue(
                          QString::fromUtf8(word->data(), static_cast<qsizetype>(word->size())))};
    }
    return {};
}

} // namespace velmora
