#include "Language.h"

#include "Kestrune/Shared/RawValueSupport.h"

namespace kestrune {

std::string_view toRawValue(Language language) {
    switch (language) {
    case Language::english:
        return "en";
    case Language::spanish:
        return "es";
    case Language::french:
        return "fr";
    case Language::german:
        return "de";
    case Language::italian:
        return "it";
    case Language::portuguese:
        return "pt";
    case Language::romanian:
        return "ro";
    case Language::dutch:
        return "nl";
    case Language::danish:
        return "da";
    case Language::swedish:
        return "sv";
    case Language::finnish:
        return "fi";
    case Language::hungarian:
        return "hu";
    case Language::estonian:
        return "et";
    case Language::latvian:
        return "lv";
    case Language::lithuanian:
        return "lt";
    case Language::maltese:
        return "mt";
    case Language::polish:
        return "pl";
    case Language::czech:
        return "cs";
    case Language::slovak:
        return "sk";
    case Language::slovenian:
        return "sl";
    case Language::croatian:
        return "hr";
    case Language::bosnian:
        return "bs";
    case Language::russian:
        return "ru";
    case Language::ukrainian:
        return "uk";
    case Language::belarusian:
        return "be";
    case Language::bulgarian:
        return "bg";
    case Language::serbian:
        return "sr";
    case Language::greek:
        return "el";
    }
    return "";
}

std::optional<Language> languageFromRawValue(std::string_view rawValue) {
    return enumFromRawValue(allLanguages, rawValue);
}

Script script(Language language) {
    switch (language) {
    case Language::russian:
    case Language::ukrainian:
    case Language::belarusian:
    case Language::bulgarian:
    case Language::serbian:
        return Script::cyrillic;
    case Language::greek:
        return Script::greek;
    default:
        return Script::latin;
    }
}

} // namespace kestrune
