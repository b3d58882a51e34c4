/*
 * Drives the meeting import sheet the way a user would, and checks both what it shows and what it
 * hands back. The fixture's show() feeds in a file, the importing flag and an optional error; the
 * sheet's two callbacks then write into the fixture, where the tests read the recorded imports and
 * the cancel count. Widgets are looked up by object name. The title suggestion is checked apart
 * from the fixture, since it is computed from a path without any sheet.
 */
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/Meetings/Import/MeetingImportSheet.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

// The arguments of one import callback, kept exactly as they arrived so that a test can tell an
// untouched title from a trimmed one.
struct HandedBack {
    QString title;
    std::optional<QUuid> templateID;
    MeetingImportProcessingPreference preference;
};

class MeetingImportSheetTest : public testing::Test {
protected:
    // Replaces any earlier sheet. The callbacks capture the fixture, so what they record outlasts
    // the sheet that called them.
    MeetingImportSheet& show(const std::filesystem::path& file, bool importing = false,
                             std::optional<QString> error = std::nullopt) {
        sheet = std::make_unique<MeetingImportSheet>(MeetingImportSheet::Inputs{
            .fileURL = file,
            .isImporting = importing,
            .errorMessage = std::move(error),
            .onImport =
                [this](const QString& title, std::optional<QUuid> templateID,
                       MeetingImportProcessingPreference preference) {
                    imports.push_back({title, templateID, preference});
                },
            .onCancel = [this] { ++cancels; },
        });
        sheet->show();
        // Lets the pending show and layout events run, so that visibility and geometry can be read
        // by the caller.
        QCoreApplication::processEvents();
        return *sheet;
    }
    template <typename Widget>
    Widget* child(const char* name) const {
        // Gives null when no descendant has both this name and this type; the tests use the result
        // directly, so a renamed widget has to be renamed here too.
        return sheet->findChild<Widget*>(QString::fromLatin1(name));
    }
    QString explanation() const {
        return child<QLabel>("meetingImportProcessingExplanation")->text();
    }

    // Declared before the sheet, so it is set up first and torn down after the sheet is gone.
    const test::DesignSystemScope design;
    std::unique_ptr<MeetingImportSheet> sheet;
    std::vector<HandedBack> imports;
    int cancels = 0;
};

// The extension goes, each hyphen or underscore becomes one space, and each word gets a capital
// first letter with the rest in lower case. For "weekly-sync_NOTES.m4a" that gives "weekly sync
// NOTES" and then "Weekly Sync Notes". The last case shows that accented letters change case as
// well.
TEST(MeetingImportSheetTitleTest, SuggestsATitleFromTheFileName) {
    const struct {
        const char* file;
        QString title;
    } cases[] = {
        {"/tmp/weekly-sync_NOTES.m4a", QStringLiteral("Weekly Sync Notes")},
        {"/tmp/quarterly_review-final.MOV", QStringLiteral("Quarterly Review Final")},
        {"/tmp/weekly-sync_2024.m4a", QStringLiteral("Weekly Sync 2024")},
        // Runs of separators are kept.
        {"/tmp/a--b.wav", QStringLiteral("A  B")},
        {"/tmp/standup", QStringLiteral("Standup")},
        {"/tmp/élan_ÉTÉ.mp3", QStringLiteral("Élan Été")},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.file);
        EXPECT_EQ(MeetingImportSheet::suggestedTitle(std::filesystem::path(entry.file)),
                  entry.title);
    }
}

TEST_F(MeetingImportSheetTest, StartsFromTheFileAndHandsBackTheChoicesAsTheyStand) {
    show("/recordings/quarterly_review-final.MOV");
    EXPECT_EQ(sheet->width(), MeetingImportSheet::sheetWidth);
    // The file name keeps its case and extension; the title field below holds the suggestion
    // derived from it.
    EXPECT_EQ(child<QLabel>("meetingImportFileName")->text(), "quarterly_review-final.MOV");
    EXPECT_EQ(child<QLineEdit>("meetingImportTitleField")->text(), "Quarterly Review Final");
    EXPECT_EQ(sheet->selectedTemplateID(), BuiltInMeetingTemplates::general().id);
    EXPECT_EQ(child<QComboBox>("meetingImportTemplatePicker")->count(),
              BuiltInMeetingTemplates::all().size());
    EXPECT_EQ(explanation(), "Use the normal import path for clear recordings.");
    EXPECT_EQ(child<QPushButton>("meetingImportButton")->text(), "Import meeting");
    // The warning box exists even without an error; it is merely hidden.
    EXPECT_FALSE(child<QWidget>("meetingImportWarning")->isVisible());
    EXPECT_TRUE(dantrel::test::saveScreenshot(*sheet, "meeting-import-sheet"));

    // Speech-aware explains itself at once and goes back with its profile.
    child<QPushButton>("meetingImportProcessing_speechAware")->click();
    EXPECT_EQ(explanation(), "Use this for long gaps, sparse speech, or repeated-loop risk.");
    auto* title = child<QLineEdit>("meetingImportTitleField");
    // Typed keys are added to the text already there, so the suggestion has to be cleared first.
    title->clear();
    QTest::keyClicks(title, "  Board prep ");
    child<QPushButton>("meetingImportButton")->click();
    ASSERT_EQ(imports.size(), 1U);
    // The surrounding spaces survive: the sheet does not trim, which leaves any tidying to the
    // receiver of the callback.
    EXPECT_EQ(imports[0].title, "  Board prep ");
    EXPECT_EQ(imports[0].templateID, BuiltInMeetingTemplates::general().id);
    EXPECT_EQ(imports[0].preference, MeetingImportProcessingPreference::speechAware);
    // Speech-aware maps to a profile, while standard maps to none, so callers have to test the
    // result before using it.
    EXPECT_EQ(initialReprocessProfile(imports[0].preference)->id, "forced-vad-no-context");
    EXPECT_FALSE(initialReprocessProfile(MeetingImportProcessingPreference::standard));

    // An empty title is handed back as it is.
    title->clear();
    // The sheet still accepts a click after the first import, because nothing has told it that an
    // import is running.
    child<QPushButton>("meetingImportButton")->click();
    ASSERT_EQ(imports.size(), 2U);
    EXPECT_EQ(imports[1].title, QString());
}

TEST_F(MeetingImportSheetTest, ReturnInTheTitleNeverImports) {
    show("/recordings/standup.wav");
    auto* title = child<QLineEdit>("meetingImportTitleField");
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Return);
    // Qt reports the keypad's Enter as a separate key from Return, so both are pressed.
    QTest::keyClick(title, Qt::Key_Enter);
    QCoreApplication::processEvents();
    EXPECT_TRUE(imports.empty());
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(MeetingImportSheetTest, WhileImportingEverythingIsDisabledAndTheErrorShowsAboveTheButtons) {
    show("/recordings/standup.wav", true, QStringLiteral("The file could not be read."));
    for (const char* name :
         {"meetingImportTitleField", "meetingImportTemplatePicker",
          "meetingImportProcessing_standard", "meetingImportProcessing_speechAware",
          "meetingImportCancelButton", "meetingImportButton"}) {
        SCOPED_TRACE(name);
        // Cancel is in the list too: a running import cannot be cancelled from the sheet.
        EXPECT_FALSE(child<QWidget>(name)->isEnabled());
    }
    EXPECT_EQ(child<QPushButton>("meetingImportButton")->text(), "Importing...");
    auto* warning = child<QWidget>("meetingImportWarning");
    ASSERT_TRUE(warning->isVisible());
    // The box's bottom edge is in its parent's coordinates and the button's top in the sheet's, so
    // the comparison relies on the box standing directly in the sheet.
    EXPECT_LT(warning->geometry().bottom(),
              child<QPushButton>("meetingImportButton")->mapTo(sheet.get(), QPoint()).y());
    EXPECT_TRUE(dantrel::test::saveScreenshot(*sheet, "meeting-import-sheet-importing"));

    // Editable again, with what it held, once the run is over; no box
    // without a message.
    sheet->setImporting(false);
    // The importing flag and the message are set separately; ending the run does not stand in for
    // clearing the error.
    sheet->setErrorMessage(std::nullopt);
    EXPECT_TRUE(child<QWidget>("meetingImportButton")->isEnabled());
    EXPECT_FALSE(warning->isVisible());
    // A click on a disabled button does nothing in Qt, so the count of one also proves that Cancel
    // is enabled again.
    child<QPushButton>("meetingImportCancelButton")->click();
    EXPECT_EQ(cancels, 1);
}

} // namespace
} // namespace velmora
