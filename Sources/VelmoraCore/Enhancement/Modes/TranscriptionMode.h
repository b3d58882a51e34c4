#pragma once

#include "VelmoraCore/Enhancement/Modes/ModeExample.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// What the system does with a finished transcript: insert it as spoken, have
// a language model rewrite it under an instruction, or hand it to the agent.
// Everywhere outside equality a mode is recognised by its id alone, never by
// its name. Build one with all sixteen fields given.
struct TranscriptionMode {
    QUuid id;
    // Shown in the mode lists and on the recording pill.
    QString name;
    // Icon name of the mode.
    QString icon;
    // True for the built-in modes, false for the ones the user created.
    bool isBuiltIn = false;
    // The transcript passes through a language model before output.
    bool aiEnabled = false;
    // The language model's system instruction; empty for modes without one.
    QString aiPrompt;
    // Raw value of an AIProvider; none: the provider chosen in the settings.
    std::optional<QString> aiProvider;
    // Model of that provider; none: the provider's default model.
    std::optional<QString> aiModel;
    // Which context the model is offered: the selected text, the frontmost
    // application's details and nearby text, the clipboard's text.
    bool useSelectedTextContext = false;
    bool useApplicationContext = false;
    bool useClipboardContext = false;
    // Paste into the focused application; when false, copy instead.
    bool autoPaste = false;
    // "auto" or a language code.
    QString language;
    // Short extra guidance appended to the instruction.
    std::optional<QString> promptHints;
    // Few-shot examples, in order.
    QList<ModeExample> examples;
    // Language code the output must be written in; none: the input's.
    std::optional<QString> outputLanguage;

    bool operator==(const TranscriptionMode&) const = default;

    // The stored JSON object: every field under its own name, the id in
    // upper-case canonical form, the four optional texts left out when
    // absent, "examples" always written.
    QJsonObject toJson() const;

    // Reads a stored object. Throws TranscriptionModeDecodingError when value
    // is no object, when a required key is missing or has the wrong type,
    // when "id" is no UUID text, or when a present, non-null optional value
    // has the wrong type. Missing or null optional texts read as none,
    // missing or null "examples" as none; other keys are ignored.
    static TranscriptionMode fromJson(const QJsonValue& value);
};

} // namespace velmora
