#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Views/Settings/General/GeneralTextOutputSection.h"
#include "Velmora/Views/Settings/General/RunningNotesPathLabel.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsSegmentedRow.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCoreTests/Permissions/ScriptedPermissionSystem.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Keys = AppPreferencesKeys;

// The section over a real settings file, a permissions manager asking a
// scripted system, a notes store in a temporary folder, a save panel the
// test answers and an xdg-open on PATH that writes down what it was given.
class GeneralTextOutputSectionTest : public testing::Test {
protected:
    // The members are already built when this body runs, so PATH names the bin folder before it
    // exists. That is enough, as the script is only looked up when something is opened.
    GeneralTextOutputSectionTest() {
        // Opening a QFile for writing does not create missing folders, so this has to come first.
        QDir().mkpath(folder.filePath(QStringLiteral("bin")));
        QFile script(folder.filePath(QStringLiteral("bin/xdg-open")));
        script.open(QIODevice::WriteOnly);
        // Each call appends its first argument as one line. The quotes around the argument and the
        // log path keep names with spaces, such as Running Notes.md, in one piece.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" +
                     folder.filePath(QStringLiteral("opened.txt")).toUtf8() + "\"\n");
        // Closing flushes the script to disk, and Linux refuses to execute a file that is still
        // open for writing.
        script.close();
        // A newly created file has no execute permission, and without it the PATH lookup would
        // pass over this script.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // With realPanel the presenter stays empty and the section opens its own file dialog.
    // Otherwise a click on the choose button only records the request and keeps the completion,
    // and nothing is stored until the test calls it.
    std::unique_ptr<GeneralTextOutputSection> makeSection(bool realPanel = false) {
        GeneralTextOutputSection::Environment environment{
            .defaults = defaults,
            .permissions = &permissions,
            .channel = AppDistributionChannel::direct,
            .runningNotes = &notes,
            .presentFilePanel = {},
            .clock = &clock,
            .desktop = DesktopActions::standard(),
        };
        if (!realPanel) {
            environment.presentFilePanel = [this](QWidget&,
                                                  const RunningNotesFilePanel::Request& request,
                                                  RunningNotesFilePanel::Completion completion) {
                requests.append(request);
                // Only the latest completion is kept, so a test has to answer one request before
                // it makes the next.
                pendingPanel = std::move(completion);
            };
        }
        auto section = std::make_unique<GeneralTextOutputSection>(std::move(environment));
        section->resize(640, section->sizeHint().height());
        return section;
    }

    // Searches the whole widget tree below the parent for an object name and a type, so a widget
    // is found however deeply the layout nests it.
    template <typename T>
    static T& child(const QWidget& parent, const char* name) {
        auto* found = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    static QString text(const QWidget& parent, const char* name) {
        return child<QLabel>(parent, name).text();
    }

    // Clicks the segment as a user would, so the section's own handling writes the three
    // destination keys.
    static void choose(const GeneralTextOutputSection& section, const char* destination) {
        child<SettingsSegmentedRow>(section, "destinationRow")
            .segment(QString::fromLatin1(destination))
            ->click();
    }

    // A layout that has changed posts a request and recalculates later. Delivering those requests
    // first makes the size hint reflect the options visible now, not those of the previous
    // destination.
    static void resize(GeneralTextOutputSection& section) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        section.resize(640, section.sizeHint().height());
    }

    // A missing key reads as false, so a destination that was never chosen and one that was
    // switched off look the same here.
    bool stored(QLatin1StringView key) const { return defaults->object(QString(key)).toBool(); }

    // No log file means that nothing has been opened yet, which gives an empty list. Skipping
    // empty parts drops the piece after the last newline, so the size equals the number of opened
    // paths.
    QStringList opened() const {
        QFile log(folder.filePath(QStringLiteral("opened.txt")));
        if (!log.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Only names the folder. The fixture does not create it, and the reveal test depends on its
    // absence.
    QString notesFolder() const { return folder.filePath(QStringLiteral("data/RunningNotes")); }

    const test::DesignSystemScope design;
    // Declared ahead of PATH, the store and the notes because their initialisers build paths from
    // it. It is also destroyed after them.
    QTemporaryDir folder;
    // The script's folder goes in front of the old PATH, so it is found before an installed
    // xdg-open while other programs stay reachable.
    const dantrel::test::ScopedEnvironmentVariable path{
        "PATH", folder.filePath(QStringLiteral("bin")).toUtf8() + ':' + qgetenv("PATH")};
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
    // Shared with the permissions manager below, so a test can change the answer after the manager
    // has been built. The manager's status stays as it was until it asks again.
    std::shared_ptr<test::ScriptedPermissionSystem> system =
        std::make_shared<test::ScriptedPermissionSystem>();
    dantrel::test::ManualClock clock;
    PermissionsManager permissions{defaults,
                                   AppInstallContext(QStringLiteral("/usr/bin/dantrel"),
                                                     QDir::homePath(),
                                                     CodeSignatureStability::unknown()),
                                   system, clock};
    RunningNotesStore notes{FileOperations::standard(), notesFolder().toStdString()};
    QList<RunningNotesFilePanel::Request> requests;
    // Holds the answer to the latest request: a path stands for accepting the panel, nullopt for
    // cancelling it.
    RunningNotesFilePanel::Completion pendingPanel;
};

TEST_F(GeneralTextOutputSectionTest, EveryChoiceOfDestinationLeavesExactlyOneKeyTrue) {
    defaults->setBoolean(Keys::autoPasteAfterTranscription, false);
    system->accessibility = true;
    // Changing the scripted answer is not enough: the manager reports notDetermined until it has
    // asked the system.
    permissions.syncAll();
    const auto section = makeSection();
    section->show();
    auto& destination = child<SettingsSegmentedRow>(*section, "destinationRow");
    EXPECT_EQ(destination.checkedValue(), QStringLiteral("paste"))
        << "neither clipboard nor notes: insert at the cursor, whatever autoPaste says";
    EXPECT_TRUE(child<QWidget>(*section, "pasteOptions").isVisible());
    EXPECT_FALSE(child<QWidget>(*section, "runningNotesOptions").isVisible());
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(*section, QStringLiteral("GeneralTextOutputInsertAtCursor")));

    struct Step {
        const char* choice;
        bool autoPaste;
        bool clipboardOnly;
        bool notes;
    };
    // The section starts on paste, so paste comes last and each step is a real change. Every step
    // also has to clear the key its predecessor set: choosing clipboard after notes turns false,
    // false, true into false, true, false.
    for (const Step& step :
         {Step{"notes", false, false, true}, Step{"clipboard", false, true, false},
          Step{"paste", true, false, false}}) {
        choose(*section, step.choice);
        EXPECT_EQ(stored(Keys::autoPasteAfterTranscription), step.autoPaste) << step.choice;
        EXPECT_EQ(stored(Keys::clipboardOnly), step.clipboardOnly) << step.choice;
        EXPECT_EQ(stored(Keys::runningNotesEnabled), step.notes) << step.choice;
        EXPECT_EQ(destination.checkedValue(), QString::fromLatin1(step.choice));
    }

    // Both set by an older version: the notes win, and clipboard only
    // switches them off.
    defaults->setBoolean(Keys::clipboardOnly, true);
    defaults->setBoolean(Keys::runningNotesEnabled, true);
    EXPECT_EQ(destination.checkedValue(), QStringLiteral("notes"));
    choose(*section, "clipboard");
    EXPECT_FALSE(stored(Keys::runningNotesEnabled));
    EXPECT_FALSE(stored(Keys::autoPasteAfterTranscription));
    EXPECT_TRUE(stored(Keys::clipboardOnly));
}

// Access is granted first, so the title and footer depend on the destination alone and not on a
// warning about missing access.
TEST_F(GeneralTextOutputSectionTest, OptionsFollowTheDestinationAndTheFooterExplainsIt) {
    system->accessibility = true;
    permissions.syncAll();
    const auto section = makeSection();
    section->show();

    choose(*section, "clipboard");
    // The section gets its time from the manual clock, so whatever it times after a switch needs
    // this second before visibility is checked.
    clock.advance(1s);
    EXPECT_FALSE(child<QWidget>(*section, "pasteOptions").isVisible());
    EXPECT_FALSE(child<QWidget>(*section, "runningNotesOptions").isVisible());
    EXPECT_EQ(text(*section, "reliabilityTitle"), QStringLiteral("Clipboard-only mode"));
    EXPECT_EQ(child<QLabel>(*section, "reliabilitySymbol").property("symbolName"),
              QStringLiteral("doc.on.doc"));
    EXPECT_EQ(section->section().footerLabel()->text(),
              QStringLiteral("Transcriptions are copied to the clipboard. Paste manually with "
                             "Ctrl+V when you are ready."));
    // Hiding and showing options changes the height the section wants, so it is fitted again
    // before the picture is taken.
    resize(*section);
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(*section, QStringLiteral("GeneralTextOutputClipboardOnly")));

    choose(*section, "notes");
    clock.advance(1s);
    EXPECT_FALSE(child<QWidget>(*section, "pasteOptions").isVisible());
    EXPECT_TRUE(child<QWidget>(*section, "runningNotesOptions").isVisible());
    EXPECT_EQ(text(*section, "reliabilityTitle"), QStringLiteral("Running Notes mode"));
    EXPECT_EQ(section->section().footerLabel()->text(),
              QStringLiteral("Each transcription is appended to a file. Great for journaling, "
                             "brainstorming, and meeting notes."));
    resize(*section);
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(*section, QStringLiteral("GeneralTextOutputRunningNotes")));
}

// Goes through the three states in order: never asked, asked but not trusted, and granted. The
// button's text and its action depend on the state.
TEST_F(GeneralTextOutputSectionTest, MissingAccessibilityIsFlaggedAndTheButtonAsksOrOpensSettings) {
    const auto section = makeSection();
    section->show();
    auto& button = child<QPushButton>(*section, "accessibilityButton");
    EXPECT_EQ(permissions.accessibilityStatus(), PermissionStatus::notDetermined);
    EXPECT_TRUE(child<QWidget>(*section, "accessibilityRow").isVisible());
    EXPECT_EQ(text(*section, "reliabilityTitle"), QStringLiteral("Paste access needs attention"));
    EXPECT_EQ(text(*section, "reliabilityDetail"),
              QStringLiteral("Dantrel will copy instead of insert until paste access is enabled."));
    EXPECT_EQ(child<QLabel>(*section, "reliabilitySymbol").property("toneColor").value<QColor>(),
              VLColor::warning());
    EXPECT_EQ(button.text(), QStringLiteral("Enable"));
    EXPECT_TRUE(dantrel::test::saveScreenshot(
        *section, QStringLiteral("GeneralTextOutputAccessibilityNeeded")));

    // The scripted system still answers no, so this click uses up the one prompt and moves the
    // status to denied.
    button.click();
    EXPECT_EQ(system->accessibilityPrompts, 1);
    EXPECT_EQ(permissions.accessibilityStatus(), PermissionStatus::denied)
        << "asked once and still not trusted";
    EXPECT_EQ(button.text(), QStringLiteral("Open Settings"));
    // Once denied, the same button opens the settings page instead. The prompt count therefore
    // stays at 1 while exactly one anchor is recorded.
    button.click();
    EXPECT_EQ(system->accessibilityPrompts, 1);
    EXPECT_EQ(system->openedAnchors, std::vector<QString>{QStringLiteral("Privacy_Accessibility")});

    // Granted outside the window and picked up by the manager's polling.
    system->accessibility = true;
    // No syncAll here: the manager has to notice the grant by itself as time passes. The extra
    // second leaves room for work that is only timed from that moment on.
    clock.advance(11s);
    clock.advance(1s);
    EXPECT_EQ(permissions.accessibilityStatus(), PermissionStatus::granted);
    EXPECT_FALSE(child<QWidget>(*section, "accessibilityRow").isVisible());
    EXPECT_EQ(text(*section, "reliabilityTitle"), QStringLiteral("Automatic paste reliability"));
    EXPECT_EQ(child<QLabel>(*section, "reliabilitySymbol").property("toneColor").value<QColor>(),
              VLColor::success());
}

TEST_F(GeneralTextOutputSectionTest, ABadStoredDelayIsShownClampedAndTheNextEditStoresTheClamp) {
    // Without access the detail line would carry the warning about copying instead of the delay
    // that is checked below.
    system->accessibility = true;
    permissions.syncAll();
    struct Case {
        const char* name;
        QVariant stored;
        int shown;
    };
    // Values that are not numbers fall back to 50, numbers outside 0 to 1000 move to the nearer
    // end, and fractions are cut and not rounded, so 62.9 shows as 62.
    const Case cases[] = {
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 50},
        {"negative", -5.0, 0},
        {"above the maximum", 5000.0, 1000},
        {"a text", QStringLiteral("fast"), 50},
        {"a fraction", 62.9, 62},
    };
    for (const Case& item : cases) {
        // Stored before the section is built, so each case tests how a new section reads a value
        // that is already there.
        defaults->setObject(QString(Keys::textInsertionDelay), item.stored);
        const auto section = makeSection();
        EXPECT_EQ(child<QSpinBox>(*section, "pasteDelayField").value(), item.shown) << item.name;
        EXPECT_EQ(text(*section, "reliabilityDetail"),
                  QStringLiteral("Tries direct insertion first, falls back to Ctrl+V after %1 ms.")
                      .arg(item.shown))
            << item.name;
        // The types are compared because NaN is not equal to itself, so comparing the values would
        // fail in the first case even if nothing had been touched.
        EXPECT_EQ(defaults->object(QString(Keys::textInsertionDelay)).typeId(),
                  item.stored.typeId())
            << "showing rewrote the value";
    }

    defaults->setNumber(Keys::textInsertionDelay, 5000);
    const auto section = makeSection();
    auto& slider = child<QSlider>(*section, "pasteDelaySlider");
    EXPECT_EQ(slider.value(), slider.maximum());
    // Acts like a key press on the slider. The step starts from the clamped 1000 and gives 975;
    // starting from the stored 5000 would give 4975.
    slider.triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(defaults->storedNumber(Keys::textInsertionDelay), 975.0) << "steps of 25 ms";
    // The field is finer than the slider, whose positions are 25 ms apart. 120 / 25 is 4.8, so the
    // slider goes to 5, yet the store keeps 120 and is not pulled to 125.
    child<QSpinBox>(*section, "pasteDelayField").setValue(120);
    EXPECT_EQ(defaults->storedNumber(Keys::textInsertionDelay), 120.0);
    EXPECT_EQ(slider.value(), 5) << "the slider follows the field";

    child<QPushButton>(*section, "pasteDelaySlowApps").click();
    EXPECT_EQ(defaults->storedNumber(Keys::textInsertionDelay), 300.0);
    // Written straight to the store: the detail line has to pick up the new method and also the
    // 300 ms the preset has just stored.
    defaults->setString(Keys::textInsertionMethod, QStringLiteral("clipboardShortcut"));
    EXPECT_EQ(
        text(*section, "reliabilityDetail"),
        QStringLiteral("Uses Ctrl+V after 300 ms, then restores the clipboard when enabled."));
}

TEST_F(GeneralTextOutputSectionTest, TheNotesFileFollowsTheFormatAndTheChosenPath) {
    defaults->setBoolean(Keys::runningNotesEnabled, true);
    // The picker does not offer this format. It is left without a selection, while the path falls
    // back to the Markdown file name.
    defaults->setString(Keys::runningNotesFormat, QStringLiteral("rtf"));
    const auto section = makeSection();
    section->show();
    auto& format = child<QComboBox>(*section, "runningNotesFormatPicker");
    auto& location = child<RunningNotesPathLabel>(*section, "runningNotesPath");
    EXPECT_EQ(format.currentIndex(), -1) << "an unknown format selects nothing";
    EXPECT_EQ(location.path(), notesFolder() + QStringLiteral("/Running Notes.md"));

    format.setCurrentIndex(format.findText(QStringLiteral("Plain Text")));
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the
    // test sends the signal itself.
    Q_EMIT format.activated(format.currentIndex());
    EXPECT_EQ(defaults->string(Keys::runningNotesFormat), QStringLiteral("text"));
    EXPECT_EQ(location.path(), notesFolder() + QStringLiteral("/Running Notes.txt"));

    child<QPushButton>(*section, "chooseRunningNotesFileButton").click();
    ASSERT_EQ(requests.size(), 1);
    // The request is built from the current file, so the folder, the name, the filter and the
    // suffix all follow the plain text format chosen above.
    EXPECT_EQ(requests.first().directory, notesFolder());
    EXPECT_EQ(requests.first().fileName, QStringLiteral("Running Notes.txt"));
    EXPECT_TRUE(requests.first().nameFilter.contains(QStringLiteral("*.txt")))
        << requests.first().nameFilter.toStdString();
    EXPECT_EQ(requests.first().defaultSuffix, QStringLiteral("txt"));
    pendingPanel(std::nullopt);
    EXPECT_FALSE(defaults->object(QString(Keys::runningNotesFilePath)).isValid())
        << "cancelling stores nothing";

    // The journal folder does not exist, and storing the path must not depend on it or create it.
    const QString chosen = folder.filePath(QStringLiteral("journal/today.txt"));
    child<QPushButton>(*section, "chooseRunningNotesFileButton").click();
    pendingPanel(chosen);
    EXPECT_EQ(defaults->string(Keys::runningNotesFilePath), chosen);
    EXPECT_EQ(location.path(), chosen);
    EXPECT_FALSE(QFile::exists(chosen)) << "choosing creates no file";

    // The content type is worked out from the stored format, so it changes to Markdown although
    // the chosen path ends in .txt.
    defaults->setString(Keys::runningNotesFormat, QStringLiteral("markdown"));
    EXPECT_TRUE(section->runningNotesContentType().suffixes().contains(QStringLiteral("md")));
}

TEST_F(GeneralTextOutputSectionTest, TheRealSavePanelStartsAtTheCurrentFileAndStoresTheChoice) {
    defaults->setBoolean(Keys::runningNotesEnabled, true);
    // The panel is expected to start in this folder, which neither the fixture nor the notes store
    // has created at this point.
    QDir().mkpath(notesFolder());
    const auto section = makeSection(true);
    section->show();
    child<QPushButton>(*section, "chooseRunningNotesFileButton").click();
    QFileDialog* panel = nullptr;
    // The dialog may appear only after the event loop has run, so the search is repeated until it
    // is visible. The lambda also leaves the pointer that the checks below use.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] {
        panel = section->findChild<QFileDialog*>(QStringLiteral("runningNotesFilePanel"));
        return panel != nullptr && panel->isVisible();
    }));
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), QStringLiteral("Choose Notes File"));
    EXPECT_EQ(panel->directory().absolutePath(), notesFolder());
    // The file name field and the button box are found by the object names Qt gives them in its
    // own dialog. A native platform dialog would not have these child widgets.
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Running Notes.md"));
    EXPECT_TRUE(panel->nameFilters().join(u' ').contains(QStringLiteral("*.md")));
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(*panel, QStringLiteral("GeneralTextOutputSavePanel")));

    // Typed without its extension: the format's own is added.
    name->selectAll();
    name->insert(QStringLiteral("ideas"));
    auto* buttons = panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QPushButton* accept = buttons->button(QDialogButtonBox::Save);
    ASSERT_NE(accept, nullptr);
    accept->click();
    // The choice may reach the store after the click has returned, so the key is awaited before
    // its value is read.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return defaults->object(QString(Keys::runningNotesFilePath)).isValid(); }));
    EXPECT_EQ(defaults->string(Keys::runningNotesFilePath),
              notesFolder() + QStringLiteral("/ideas.md"));
}

TEST_F(GeneralTextOutputSectionTest, RevealOpensTheFileOrTheNearestFolderAndHelpOpensThePage) {
    defaults->setBoolean(Keys::runningNotesEnabled, true);
    const auto section = makeSection();
    auto& reveal = child<QPushButton>(*section, "revealRunningNotesFileButton");
    EXPECT_EQ(reveal.text(), QStringLiteral("Reveal in File Manager"));

    // Nothing appended yet, not even the folder.
    reveal.click();
    // The script runs in a process of its own and writes its line some time after the click.
    // Asserting the count also guarantees that last has an entry to return.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return opened().size() == 1; }));
    EXPECT_EQ(opened().last(), folder.path());

    // Goes through the same store the section points to. The append creates the folder and the
    // file, so reveal can now open the file itself.
    notes.append(QStringLiteral("First words"), std::nullopt, RunningNotesFormat::markdown);
    reveal.click();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return opened().size() == 2; }));
    EXPECT_EQ(opened().last(), notesFolder() + QStringLiteral("/Running Notes.md"));

    // The log is never emptied, so the count rises by one with each click. The help page arrives
    // as the third line, through the same script as the paths.
    child<QPushButton>(*section, "pasteHelpButton").click();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return opened().size() == 3; }));
    EXPECT_EQ(opened().last(), AppBranding::pasteTroubleshootingURL().toString());
}

} // namespace
} // namespace velmora
