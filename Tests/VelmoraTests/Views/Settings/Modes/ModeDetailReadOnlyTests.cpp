/*
 * Builds the read-only detail page from TranscriptionMode values and compares the widgets it
 * produces with the texts expected for that mode. The helpers reduce the widget tree to plain
 * lists, first the section titles and then the label and value pairs inside one section, so that a
 * single comparison covers content, order and count. Tests that need unusual values change a copy
 * of a built-in mode before the page is made. Each test ends by showing the page and saving a
 * screenshot under its own name.
 */
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/Modes/ExamplePreviewCard.h"
#include "Velmora/Views/Settings/Modes/ModeDetailReadOnly.h"
#include "Velmora/Views/Settings/Modes/ModeIconTile.h"
#include "Velmora/Views/Settings/SSection.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Presentation/AIContextPrivacyDisclosure.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Rows = QList<std::pair<QString, QString>>;

// Holds the clock handed to each page and the design scope the widgets are drawn under. The pages
// are locals of the test bodies, so they are destroyed before these members.
class ModeDetailReadOnlyTests : public testing::Test {
protected:
    std::unique_ptr<ModeDetailReadOnly> makeDetail(const TranscriptionMode& mode) {
        auto detail = std::make_unique<ModeDetailReadOnly>(mode, nullptr, clock);
        // A fixed size keeps the layout and the screenshots independent of the page's own size
        // hint.
        detail->resize(560, 760);
        return detail;
    }

    static QStringList sectionTitles(const QWidget& detail) {
        QStringList titles;
        // findChildren searches the whole tree and follows the order of the children, so comparing
        // with an ordered list also checks the order in which the sections were added.
        for (const SSection* section : detail.findChildren<SSection*>()) {
            titles.append(section->title());
        }
        return titles;
    }

    // Finds the first section whose title matches exactly, or null if there is none. The tests
    // dereference the result at once, so ask only for a section that the mode is expected to have.
    static const SSection* section(const QWidget& detail, const QString& title) {
        for (const SSection* section : detail.findChildren<SSection*>()) {
            if (section->title() == title) {
                return section;
            }
        }
        return nullptr;
    }

    // The label and value of each info row of a section, in order.
    static Rows infoRows(const SSection& section) {
        Rows rows;
        for (const QWidget* row : section.findChildren<QWidget*>(QStringLiteral("modeInfoRow"))) {
            // Both labels must exist in each row, because the lookups are dereferenced directly.
            // Renaming either object name in the page means changing it here too.
            rows.append({row->findChild<VLLabel*>(QStringLiteral("modeInfoLabel"))->text(),
                         row->findChild<VLLabel*>(QStringLiteral("modeInfoValue"))->text()});
        }
        return rows;
    }

    // A section without a footer label gives an empty string, so a missing footer and an empty one
    // look the same to the caller.
    static QString footer(const SSection& section) {
        return section.footerLabel() != nullptr ? section.footerLabel()->text() : QString();
    }

    // The page is shown and its events are processed before the capture, so that layout is done
    // when the picture is taken. A failed save is reported but does not stop the test.
    void save(ModeDetailReadOnly& detail, const QString& name) {
        detail.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dantrel::test::saveScreenshot(detail, name));
    }

    const test::DesignSystemScope design;
    dantrel::test::ManualClock clock;
};

TEST_F(ModeDetailReadOnlyTests, VoiceShowsItsBehaviourOnly) {
    const auto detail = makeDetail(BuiltInModes::voice());
    // The complete list is compared, so an extra section fails as well as a missing one. With AI
    // processing off there is no prompt, examples or context section, and no output language row
    // below.
    EXPECT_EQ(sectionTitles(*detail), QStringList{QStringLiteral("Behavior")});
    EXPECT_EQ(infoRows(*section(*detail, QStringLiteral("Behavior"))),
              (Rows{{QStringLiteral("AI Processing"), QStringLiteral("Disabled")},
                    {QStringLiteral("Auto-Paste"), QStringLiteral("Yes")},
                    {QStringLiteral("Language"), QStringLiteral("Auto-detect")}}));
    EXPECT_EQ(detail->findChild<VLLabel*>(QStringLiteral("modeDetailName"))->text(),
              QStringLiteral("Voice"));
    EXPECT_TRUE(detail->findChild<ModeIconTile*>()->showsSymbol());
    EXPECT_EQ(detail->findChild<VLLabel*>(QStringLiteral("modeDetailFootnote"))->text(),
              QStringLiteral("Built-in modes cannot be edited or deleted."));
    // The three editor classes are searched one by one because none of them derives from another;
    // a read-only page must contain none.
    EXPECT_TRUE(detail->findChildren<QLineEdit*>().isEmpty());
    EXPECT_TRUE(detail->findChildren<QPlainTextEdit*>().isEmpty());
    EXPECT_TRUE(detail->findChildren<QTextEdit*>().isEmpty());
    save(*detail, QStringLiteral("ModeDetailReadOnlyVoice"));
}

TEST_F(ModeDetailReadOnlyTests, AgentExplainsAgentModeWithTheProductName) {
    const auto detail = makeDetail(BuiltInModes::agent());
    EXPECT_EQ(sectionTitles(*detail),
              (QStringList{QStringLiteral("Behavior"), QStringLiteral("How Agent Mode Works")}));
    // Row 1 is Auto-Paste, after AI Processing at 0. Agent is the built-in mode here that shows
    // "No" for it, where Voice shows "Yes".
    EXPECT_EQ(infoRows(*section(*detail, QStringLiteral("Behavior"))).at(1).second,
              QStringLiteral("No"));
    EXPECT_EQ(detail->findChild<VLLabel*>(QStringLiteral("agentModeIntro"))->text(),
              QStringLiteral("Agent mode turns your voice into system commands. Speak naturally "
                             "and Dantrel will parse and execute actions like:"));
    QStringList lines;
    const QList<VLLabel*> commands =
        detail->findChildren<VLLabel*>(QStringLiteral("agentModeCommand"));
    const QList<VLLabel*> descriptions =
        detail->findChildren<VLLabel*>(QStringLiteral("agentModeDescription"));
    // The loop pairs commands and descriptions by position, so the page has to create one
    // description for each command, in the same order.
    ASSERT_EQ(commands.size(), 4);
    for (qsizetype index = 0; index < commands.size(); ++index) {
        // Joining the two labels with a space checks the line as it is read, without fixing which
        // of the labels carries the dash.
        lines.append(commands.at(index)->text() + QLatin1Char(' ') +
                     descriptions.at(index)->text());
    }
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("\"Open Firefox\" \u2014 Launch apps"),
                           QStringLiteral("\"Search for SwiftUI tutorials\" \u2014 Web search"),
                           QStringLiteral("\"Go to github.com\" \u2014 Open links"),
                           QStringLiteral("\"Execute ls\" \u2014 Run Terminal commands")}));
    save(*detail, QStringLiteral("ModeDetailReadOnlyAgent"));
}

TEST_F(ModeDetailReadOnlyTests, AnAIModeShowsItsPromptHintsNumberedExamplesAndContext) {
    TranscriptionMode smart = BuiltInModes::smart();
    // Just one of the three context flags is on, so a page that mixed up the application flag with
    // another would show "Yes" in the wrong row.
    smart.useApplicationContext = true;
    smart.useClipboardContext = false;
    smart.useSelectedTextContext = false;
    smart.outputLanguage = QStringLiteral("de");
    const auto detail = makeDetail(smart);
    EXPECT_EQ(sectionTitles(*detail),
              (QStringList{QStringLiteral("Behavior"), QStringLiteral("AI Prompt"),
                           QStringLiteral("Prompt Hints"), QStringLiteral("Examples"),
                           QStringLiteral("Context")}));
    // The output language is the last row of the section and is shown by name: the code "de" set
    // above becomes "German".
    EXPECT_EQ(infoRows(*section(*detail, QStringLiteral("Behavior"))).last(),
              std::pair(QStringLiteral("Output Language"), QStringLiteral("German")));
    const auto* prompt = detail->findChild<VLLabel*>(QStringLiteral("modeDetailPrompt"));
    EXPECT_EQ(prompt->text(), smart.aiPrompt);
    // The prompt cannot be edited here, but it can still be selected with the mouse and copied.
    EXPECT_TRUE(prompt->textInteractionFlags() & Qt::TextSelectableByMouse);
    QStringList captions;
    for (const VLLabel* caption :
         detail->findChildren<VLLabel*>(QStringLiteral("modeDetailExampleCaption"))) {
        captions.append(caption->text());
    }
    // Captions are numbered from 1, and this mode comes with a single example.
    EXPECT_EQ(captions, QStringList{QStringLiteral("Example 1")});
    const SSection& context = *section(*detail, QStringLiteral("Context"));
    EXPECT_EQ(infoRows(context), (Rows{{QStringLiteral("Selected Text"), QStringLiteral("No")},
                                       {QStringLiteral("Application"), QStringLiteral("Yes")},
                                       {QStringLiteral("Clipboard"), QStringLiteral("No")}}));
    // The expected footer comes from the same function that words the disclosure, called with the
    // flags set above, so a change of wording there does not break this test.
    EXPECT_EQ(footer(context), AIContextPrivacyDisclosure::modeFooter(false, true, false));
    save(*detail, QStringLiteral("ModeDetailReadOnlyAIModeWithExample"));
}

TEST_F(ModeDetailReadOnlyTests, EdgeValuesAreShownLiterallyOrLeftOut) {
    TranscriptionMode mode = BuiltInModes::notes();
    mode.useSelectedTextContext = mode.useApplicationContext = mode.useClipboardContext = false;
    // A QString() assigned to an optional field makes it set but empty, which differs from
    // std::nullopt. The two fields are treated differently: empty hints drop their section, while
    // an empty output language keeps its row with an empty value.
    mode.promptHints = QString();
    mode.outputLanguage = QString();
    // No language has this code, so the row shows "xx" itself.
    mode.language = QStringLiteral("xx");
    // The text holds a printf mark, a QString::arg mark and HTML tags, each of which would be
    // altered if the prompt were used as a format or as rich text.
    mode.aiPrompt = QStringLiteral("Keep %d and %1 and <b>tags</b> as typed");
    // The first example has no input and an output of two lines; it must still get a card, with an
    // empty input text.
    mode.examples = {ModeExample{QString(), QStringLiteral("line one\nline two %@")},
                     ModeExample{QStringLiteral("in"), QStringLiteral("out")}};
    const auto detail = makeDetail(mode);
    EXPECT_EQ(sectionTitles(*detail),
              (QStringList{QStringLiteral("Behavior"), QStringLiteral("AI Prompt"),
                           QStringLiteral("Examples"), QStringLiteral("Context")}))
        << "hints that are set but empty add no section";
    EXPECT_EQ(infoRows(*section(*detail, QStringLiteral("Behavior"))),
              (Rows{{QStringLiteral("AI Processing"), QStringLiteral("Enabled")},
                    {QStringLiteral("Auto-Paste"), QStringLiteral("Yes")},
                    {QStringLiteral("Language"), QStringLiteral("xx")},
                    {QStringLiteral("Output Language"), QString()}}));
    EXPECT_EQ(footer(*section(*detail, QStringLiteral("Context"))),
              QStringLiteral("This mode does not send extra context signals to the AI."));
    const auto* prompt = detail->findChild<VLLabel*>(QStringLiteral("modeDetailPrompt"));
    // Qt::PlainText makes the tags appear as typed. A label left on automatic detection could take
    // them for markup.
    EXPECT_EQ(prompt->textFormat(), Qt::PlainText);

    const QList<ExamplePreviewCard*> cards = detail->findChildren<ExamplePreviewCard*>();
    // The checks below index into the list, so the test stops here if the number of cards is
    // wrong.
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards.at(0)->inputText().text(), QString());
    EXPECT_EQ(cards.at(0)->outputText().text(), QStringLiteral("line one\nline two %@"));
    EXPECT_EQ(cards.at(0)->outputText().textFormat(), Qt::PlainText);
    EXPECT_TRUE(cards.at(0)->outputText().textInteractionFlags() & Qt::TextSelectableByMouse);
    QStringList captions;
    for (const VLLabel* caption :
         cards.at(0)->findChildren<VLLabel*>(QStringLiteral("examplePreviewCaption"))) {
        captions.append(caption->text());
        // Only the example texts can be selected; the captions above them cannot.
        EXPECT_FALSE(caption->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Input"), QStringLiteral("Output")}));
    save(*detail, QStringLiteral("ModeDetailReadOnlyLiteralTexts"));
}

} // namespace
} // namespace velmora
