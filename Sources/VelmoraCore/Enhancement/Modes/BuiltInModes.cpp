/*
 * Defines the built-in modes as function-local statics, each filled in by makeMode from a number,
 * texts, switches and examples. The returned references stay valid while the program runs, and
 * allBuiltIn() gathers copies of the modes in a list. The numbers become identifiers that
 * ModeManager writes to the settings and other code compares with, so changing one would detach
 * stored choices and rules from their mode.
 */
#include "BuiltInModes.h"

#include <QStringList>

namespace velmora::BuiltInModes {
namespace {

// The last group of a UUID has twelve digits and eleven are fixed here, so only a one-digit number
// fits: 2 gives 00000000-0000-0000-0000-000000000002.
QUuid builtInIdentifier(int number) {
    return QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(number));
}

// Puts a line break between the texts and none after the last. An empty text therefore makes a
// blank line: "Hi Oskar,", "" and "Thanks" become "Hi Oskar,", a blank line, then "Thanks".
QString lines(std::initializer_list<const char*> texts) {
    QStringList joined;
    for (const char* text : texts) {
        joined.append(QString::fromUtf8(text));
    }
    return joined.join(QLatin1Char('\n'));
}

// The defaults describe a mode that takes no context and pastes its result, so each mode names
// only what differs. Designated initializers must follow the order of these fields.
struct Switches {
    bool selectedText = false;
    bool application = false;
    bool clipboard = false;
    bool autoPaste = true;
};

// Fills in the parts the built-in modes have in common, so that an accessor states only its own.
// An empty prompt is meaningful here: it turns the language model off for the mode, so a mode that
// needs the model must pass an instruction.
TranscriptionMode makeMode(int number, const char* name, const char* icon, QString prompt,
                           Switches switches, std::optional<QString> promptHints,
                           QList<ModeExample> examples,
                           std::optional<QString> outputLanguage = std::nullopt) {
    // The modes without an instruction are the ones that skip the language
    // model.
    const bool aiEnabled = !prompt.isEmpty();
    // The prompt is moved into the result here, which is why its emptiness is tested beforehand.
    // Provider and model stay unset, so a built-in mode names neither.
    return TranscriptionMode{
        .id = builtInIdentifier(number),
        .name = QString::fromUtf8(name),
        .icon = QString::fromUtf8(icon),
        .isBuiltIn = true,
        .aiEnabled = aiEnabled,
        .aiPrompt = std::move(prompt),
        .aiProvider = std::nullopt,
        .aiModel = std::nullopt,
        .useSelectedTextContext = switches.selectedText,
        .useApplicationContext = switches.application,
        .useClipboardContext = switches.clipboard,
        .autoPaste = switches.autoPaste,
        .language = QStringLiteral("auto"),
        .promptHints = std::move(promptHints),
        .examples = std::move(examples),
        .outputLanguage = std::move(outputLanguage),
    };
}

} // namespace

// The empty braces in the prompt's place make an empty string, which leaves aiEnabled false.
const TranscriptionMode& voice() {
    static const TranscriptionMode mode =
        makeMode(1, "Voice", "waveform", {}, Switches{}, std::nullopt, {});
    return mode;
}

// Turns on all three kinds of context. AppContextProfileResolver compares a mode's identifier with
// this one's, so number 2 also decides which mode can receive an application style.
const TranscriptionMode& smart() {
    static const TranscriptionMode mode = makeMode(
        2, "Smart", "brain",
        lines({"You are a text enhancement assistant. Clean up the transcribed speech:",
               "- Fix grammar and punctuation", "- Remove filler words (um, uh, like, you know)",
               "- Maintain the speaker's intent and tone", "- Keep it natural, not overly formal",
               "- Preserve technical terms exactly",
               "Output ONLY the cleaned text, nothing else."}),
        Switches{.selectedText = true, .application = true, .clipboard = true},
        QStringLiteral("Prefer concise edits that sound like the speaker, and leave names or "
                       "product terms untouched."),
        {ModeExample{
            QStringLiteral("um hey yuki can you send me the figma link when you get a chance"),
            QStringLiteral("Hey Yuki, can you send me the Figma link when you get a chance?")}});
    return mode;
}

// Takes the application as context but neither the selection nor the clipboard. The example's
// output is built with lines() because its blank lines show the model how to set off greeting,
// body and sign-off.
const TranscriptionMode& email() {
    static const TranscriptionMode mode = makeMode(
        3, "Email", "envelope",
        lines({"Format the transcribed speech as a professional email:",
               "- Add appropriate greeting if not present", "- Structure into clear paragraphs",
               "- Professional but warm tone", "- Fix grammar and punctuation",
               "- Add sign-off if not present",
               "Output ONLY the formatted email text, nothing else."}),
        Switches{.application = true},
        QStringLiteral("Keep subject-matter details intact and avoid sounding robotic."),
        {ModeExample{QStringLiteral("hey oskar thanks for the update i will review it tonight "
                                    "and get back to you tomorrow"),
                     lines({"Hi Oskar,", "",
                            "Thanks for the update. I'll review it tonight and get back to you "
                            "tomorrow.",
                            "", "Best,"})}});
    return mode;
}

// This is a mode the user picks and is unrelated to AppContextProfile::casual, which only styles
// the Smart mode. It takes no context from the application.
const TranscriptionMode& casual() {
    static const TranscriptionMode mode = makeMode(
        4, "Chat", "bubble.left",
        lines({"Clean up this transcribed speech for a casual chat message:",
               "- Keep it conversational and brief", "- Fix obvious errors",
               "- Don't make it formal", "- Preserve the casual tone",
               "Output ONLY the cleaned chat message, nothing else."}),
        Switches{},
        QStringLiteral("Shorter is usually better, and contractions should stay natural."),
        {ModeExample{QStringLiteral("yeah i can do that i will send it in like five minutes"),
                     QStringLiteral("Yeah, I can do that. I'll send it in like five minutes.")}});
    return mode;
}

// The example turns one unpunctuated sentence into three bullets, showing the model that it has to
// find the breaks between ideas itself.
const TranscriptionMode& notes() {
    static const TranscriptionMode mode = makeMode(
        5, "Notes", "note.text",
        lines({"Format the transcribed speech as organized notes:",
               "- Use bullet points for key ideas", "- Group related points together",
               "- Keep it concise", "- Preserve all important details",
               "Output ONLY the formatted notes, nothing else."}),
        Switches{}, QStringLiteral("Group ideas into compact bullets instead of long paragraphs."),
        {ModeExample{QStringLiteral("launch checklist finalize pricing page email beta users and "
                                    "confirm analytics events"),
                     lines({"- Finalize the pricing page", "- Email beta users",
                            "- Confirm analytics events"})}});
    return mode;
}

// The selected text is what the instruction works on, so that switch matters most here.
// ModeExample has no field for a selection, so the example's input holds just the spoken
// instruction and its output cannot be derived from that input alone.
const TranscriptionMode& command() {
    static const TranscriptionMode mode = makeMode(
        6, "Command", "text.cursor",
        lines({"You are a text transformation assistant. The user has selected text and given a "
               "voice instruction.",
               "Apply the instruction to transform the selected text.",
               "If no selected text is provided, generate text based on the instruction.",
               "Output ONLY the transformed/generated text, nothing else."}),
        Switches{.selectedText = true, .application = true},
        QStringLiteral("Treat the spoken transcript as an instruction, not final output text."),
        {ModeExample{QStringLiteral("make this more direct and remove the apology"),
                     QStringLiteral("Please send the updated file by 3 PM.")}});
    return mode;
}

// With no prompt, aiEnabled is false here just as for Voice, so that flag cannot tell the two
// apart; the identifier and the disabled autoPaste do.
const TranscriptionMode& agent() {
    static const TranscriptionMode mode =
        makeMode(7, "Agent", "sparkles", {}, Switches{.autoPaste = false}, std::nullopt, {});
    return mode;
}

// The prompt speaks of "the target language" without naming it; the language is carried separately
// in outputLanguage, here "en". This is the one built-in mode that sets that field, and it comes
// without examples.
const TranscriptionMode& translate() {
    static const TranscriptionMode mode = makeMode(
        8, "Translate", "globe",
        lines({"Translate the transcribed speech into the target language.",
               "Preserve meaning, tone, names, URLs, code, and list structure.",
               "Fix obvious transcription noise only when needed for a natural translation.",
               "Output ONLY the translated text, nothing else."}),
        Switches{}, QStringLiteral("Translate the full text; do not summarize or omit content."),
        {}, QStringLiteral("en"));
    return mode;
}

// The first call also builds any mode not yet built. The order matters to users: ModeManager lists
// the modes this way and cycles through them in it, starting again at Voice after the last entry.
const QList<TranscriptionMode>& allBuiltIn() {
    static const QList<TranscriptionMode> modes{voice(), smart(),   email(), casual(),
                                                notes(), command(), agent(), translate()};
    return modes;
}

} // namespace velmora::BuiltInModes
