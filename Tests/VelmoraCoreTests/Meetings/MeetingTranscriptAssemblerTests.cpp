/*
 * Builds small lists of transcript artifacts by hand and compares the complete text that merge
 * makes of them, with one table row for each rule on white space, labels and blank input.
 */
#include "VelmoraCore/Meetings/MeetingTranscriptAssembler.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// Leaving out the speaker label gives an artifact without one, which is a different input from the
// blank label that some rows pass.
MeetingTranscriptArtifact artifact(const QString& text, const QString& sourceLabel,
                                   MeetingTranscriptSourceRole role,
                                   std::optional<QString> speakerLabel = std::nullopt) {
    MeetingTranscriptArtifact made;
    made.id = QUuid::createUuid();
    made.text = text;
    made.sourceLabel = sourceLabel;
    made.sourceRole = role;
    made.speakerLabel = std::move(speakerLabel);
    return made;
}

TEST(MeetingTranscriptAssemblerTest, EachArtifactWithTextBecomesOneLabelledLine) {
    struct MergeCase {
        std::string label;
        QList<MeetingTranscriptArtifact> artifacts;
        QString expected;
    };
    using Role = MeetingTranscriptSourceRole;
    // The label is the first of speaker label, source label and role name that is not blank: " Ana
    // " wins over "Mic" and gives "Ana: Yes", while two blank labels with the role you give "You".
    // Line breaks inside a text, U+2028 included, become single spaces, so a newline in the result
    // only ever separates artifacts.
    const MergeCase cases[] = {
        {"white space collapses, one line per source",
         {artifact(QStringLiteral("  Hello\t there \n\n friends  "), QStringLiteral("Microphone"),
                   Role::you),
          artifact(QStringLiteral("Hi\u2028back\r\n"), QStringLiteral("System audio"),
                   Role::remoteSystem)},
         QStringLiteral("Microphone: Hello there friends\nSystem audio: Hi back")},
        {"a speaker label comes first, trimmed",
         {artifact(QStringLiteral("Yes"), QStringLiteral("Mic"), Role::you,
                   QStringLiteral(" Ana "))},
         QStringLiteral("Ana: Yes")},
        {"blank labels fall back to the role",
         {artifact(QStringLiteral("a"), QStringLiteral(" "), Role::unknown, QStringLiteral("  ")),
          artifact(QStringLiteral("b"), QString(), Role::you),
          artifact(QStringLiteral("c"), QString(), Role::remoteSystem),
          artifact(QStringLiteral("d"), QString(), Role::importedFile)},
         QStringLiteral("Speaker: a\nYou: b\nRemote/System: c\nImported file: d")},
        {"blank texts are skipped",
         {artifact(QStringLiteral(" \n\t"), QStringLiteral("Mic"), Role::you),
          artifact(QStringLiteral("kept"), QStringLiteral("Room"), Role::unknown)},
         QStringLiteral("Room: kept")},
        {"nothing to merge", {}, QString()},
    };
    for (const MergeCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        // Comparing whole strings also fixes the order of the lines and shows that skipped texts
        // leave no empty line and that no newline follows the last one.
        EXPECT_EQ(MeetingTranscriptAssembler::merge(entry.artifacts), entry.expected);
    }
}

} // namespace
} // namespace velmora
