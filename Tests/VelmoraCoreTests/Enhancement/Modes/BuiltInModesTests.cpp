/*
 * Pins the built-in modes down to their exact values, so a change to a mode has to be made here as
 * well. The first test walks allBuiltIn() beside a table to check order, ids and switches, and
 * ties each list entry to the function that returns that mode by name. The second relies on that
 * link: it reads prompts, hints and examples through the named functions alone.
 */
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Puts a line break between the texts and none after the last, so an expected prompt must not end
// in a newline.
QString lines(const QStringList& texts) {
    return texts.join(QLatin1Char('\n'));
}

TEST(BuiltInModesTests, TheEightModesInOrderWithTheirSwitches) {
    struct Case {
        const TranscriptionMode& mode;
        const char* id;
        const char* name;
        const char* icon;
        bool aiEnabled;
        bool selectedText;
        bool application;
        bool clipboard;
        bool autoPaste;
        std::optional<QString> outputLanguage;
    };
    using namespace BuiltInModes;
    // The row order is part of the check, because the loop below pairs each row with the list
    // entry at the same index. Agent is the one mode that does not paste by itself, and Translate
    // the one with an output language.
    const Case cases[] = {
        {voice(), "00000000-0000-0000-0000-000000000001", "Voice", "waveform", false, false, false,
         false, true, std::nullopt},
        {smart(), "00000000-0000-0000-0000-000000000002", "Smart", "brain", true, true, true, true,
         true, std::nullopt},
        {email(), "00000000-0000-0000-0000-000000000003", "Email", "envelope", true, false, true,
         false, true, std::nullopt},
        {casual(), "00000000-0000-0000-0000-000000000004", "Chat", "bubble.left", true, false,
         false, false, true, std::nullopt},
        {notes(), "00000000-0000-0000-0000-000000000005", "Notes", "note.text", true, false, false,
         false, true, std::nullopt},
        {command(), "00000000-0000-0000-0000-000000000006", "Command", "text.cursor", true, true,
         true, false, true, std::nullopt},
        {agent(), "00000000-0000-0000-0000-000000000007", "Agent", "sparkles", false, false, false,
         false, false, std::nullopt},
        {translate(), "00000000-0000-0000-0000-000000000008", "Translate", "globe", true, false,
         false, false, true, QStringLiteral("en")},
    };

    // This is an ASSERT because the loop runs to the length of the list but also indexes cases:
    // with a ninth mode and eight rows it would read past the end of the array.
    ASSERT_EQ(allBuiltIn().size(), qsizetype(std::size(cases)));
    for (qsizetype index = 0; index < allBuiltIn().size(); ++index) {
        const Case& expected = cases[index];
        const TranscriptionMode& mode = allBuiltIn().at(index);
        SCOPED_TRACE(expected.name);
        // Compares the list entry with what the named function returns, so the two ways to reach a
        // mode cannot drift apart.
        EXPECT_EQ(mode, expected.mode);
        EXPECT_EQ(mode.id, QUuid::fromString(QLatin1String(expected.id)));
        EXPECT_EQ(mode.name, QLatin1String(expected.name));
        EXPECT_EQ(mode.icon, QLatin1String(expected.icon));
        EXPECT_TRUE(mode.isBuiltIn);
        EXPECT_EQ(mode.aiEnabled, expected.aiEnabled);
        // A mode has a prompt exactly when its AI switch is on. Voice and Agent have it off and
        // must have an empty prompt; the other six must have some text, whose wording the next
        // test checks.
        EXPECT_EQ(mode.aiPrompt.isEmpty(), !expected.aiEnabled);
        // No built-in mode names a provider or model of its own; both must be absent, which is not
        // the same as an empty value.
        EXPECT_EQ(mode.aiProvider, std::nullopt);
        EXPECT_EQ(mode.aiModel, std::nullopt);
        EXPECT_EQ(mode.useSelectedTextContext, expected.selectedText);
        EXPECT_EQ(mode.useApplicationContext, expected.application);
        EXPECT_EQ(mode.useClipboardContext, expected.clipboard);
        EXPECT_EQ(mode.autoPaste, expected.autoPaste);
        // The spoken language is "auto" in each mode, even in Translate, whose "en" is the
        // language of the output.
        EXPECT_EQ(mode.language, QStringLiteral("auto"));
        EXPECT_EQ(mode.outputLanguage, expected.outputLanguage);
    }
}

TEST(BuiltInModesTests, InstructionsHintsAndExamplesAreExact) {
    struct Case {
        const TranscriptionMode& mode;
        QString prompt;
        std::optional<QString> hints;
        // Each example holds the spoken text first and the wanted result second.
        QList<ModeExample> examples;
    };
    using namespace BuiltInModes;
    // Commas matter in these rows. Texts inside lines() that are separated by a comma become
    // separate lines, while neighbouring literals without one are joined by the compiler into a
    // single text. The first sentence pair of the Command prompt is split over two literals that
    // way and is still one line, so that prompt has four lines, not five. A comma lost between two
    // items would merge them and fail the comparison.
    const Case cases[] = {
        {voice(), "", std::nullopt, {}},
        {smart(),
         lines({"You are a text enhancement assistant. Clean up the transcribed speech:",
                "- Fix grammar and punctuation", "- Remove filler words (um, uh, like, you know)",
                "- Maintain the speaker's intent and tone", "- Keep it natural, not overly formal",
                "- Preserve technical terms exactly",
                "Output ONLY the cleaned text, nothing else."}),
         "Prefer concise edits that sound like the speaker, and leave names or product terms "
         "untouched.",
         {{"um hey yuki can you send me the figma link when you get a chance",
           "Hey Yuki, can you send me the Figma link when you get a chance?"}}},
        {email(),
         lines({"Format the transcribed speech as a professional email:",
                "- Add appropriate greeting if not present", "- Structure into clear paragraphs",
                "- Professional but warm tone", "- Fix grammar and punctuation",
                "- Add sign-off if not present",
                "Output ONLY the formatted email text, nothing else."}),
         "Keep subject-matter details intact and avoid sounding robotic.",
         {{"hey oskar thanks for the update i will review it tonight and get back to you "
           "tomorrow",
           "Hi Oskar,\n\nThanks for the update. I'll review it tonight and get back to you "
           "tomorrow.\n\nBest,"}}},
        {casual(),
         lines({"Clean up this transcribed speech for a casual chat message:",
                "- Keep it conversational and brief", "- Fix obvious errors",
                "- Don't make it formal", "- Preserve the casual tone",
                "Output ONLY the cleaned chat message, nothing else."}),
         "Shorter is usually better, and contractions should stay natural.",
         {{"yeah i can do that i will send it in like five minutes",
           "Yeah, I can do that. I'll send it in like five minutes."}}},
        {notes(),
         lines({"Format the transcribed speech as organized notes:",
                "- Use bullet points for key ideas", "- Group related points together",
                "- Keep it concise", "- Preserve all important details",
                "Output ONLY the formatted notes, nothing else."}),
         "Group ideas into compact bullets instead of long paragraphs.",
         {{"launch checklist finalize pricing page email beta users and confirm analytics events",
           "- Finalize the pricing page\n- Email beta users\n- Confirm analytics events"}}},
        {command(),
         lines({"You are a text transformation assistant. The user has selected text and given a "
                "voice instruction.",
                "Apply the instruction to transform the selected text.",
                "If no selected text is provided, generate text based on the instruction.",
                "Output ONLY the transformed/generated text, nothing else."}),
         "Treat the spoken transcript as an instruction, not final output text.",
         {{"make this more direct and remove the apology",
           "Please send the updated file by 3 PM."}}},
        {agent(), "", std::nullopt, {}},
        {translate(),
         lines({"Translate the transcribed speech into the target language.",
                "Preserve meaning, tone, names, URLs, code, and list structure.",
                "Fix obvious transcription noise only when needed for a natural translation.",
                "Output ONLY the translated text, nothing else."}),
         "Translate the full text; do not summarize or omit content.",
         {}},
    };
    // Rows are not matched to allBuiltIn() by index here, so their order is free and a mode
    // without a row would go unnoticed; the size check in the first test is what catches an added
    // mode.
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.mode.name.toStdString());
        EXPECT_EQ(expected.mode.aiPrompt, expected.prompt);
        // Absent hints and empty hints are different values: Voice and Agent must have none at
        // all, so an empty string there would fail.
        EXPECT_EQ(expected.mode.promptHints, expected.hints);
        // The lists must agree in length, order and content. Translate has hints but an empty
        // list, so adding an example to it needs a change in its row.
        EXPECT_EQ(expected.mode.examples, expected.examples);
    }
}

} // namespace
} // namespace velmora
