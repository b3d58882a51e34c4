#pragma once

#include <QMap>
#include <QString>

namespace velmora {

class UserDefaultsStore;

// Switches the optional clean-up steps of TextProcessor and carries the
// user's custom replacements.
struct TextProcessingOptions {
    bool removeFillerWords = false;
    bool autoCapitalize = true;
    bool autoPunctuate = true;
    // Heard word or phrase to the text that replaces it.
    QMap<QString, QString> customReplacements;

    // The options set in defaults, read by their keys: "removeFillerWords"
    // (the store's Boolean read, false when absent), "autoCapitalize" and
    // "autoPunctuate" (a stored Boolean, else true) and
    // "customReplacements" (data holding a JSON object of strings; anything
    // else gives no replacements, and unreadable data is logged). Never
    // fails.
    static TextProcessingOptions fromUserDefaults(const UserDefaultsStore& defaults);

    bool operator==(const TextProcessingOptions&) const = default;
};

} // namespace velmora
