/*
 * Exercises the speech model settings page with real widgets: tests click its rows and cards and
 * use its picker, then compare what the page shows with the manager's state and the preference on
 * disk. The fixture builds a WhisperModelManager over a temporary folder and a ModelSettingsView
 * over that manager, so the manager is the state behind the page. Model files go into the folder
 * before makeView, or are picked up afterwards with loadAvailableModels. Downloads come from a
 * loopback hub and advance through the event loop, so their results are awaited.
 */
#include "Design/ComponentTestSupport.h"
#include "Support/EventLoopWait.h"
#include "Support/GgmlWhisperModelWriter.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RunTask.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/TagBadge.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsSectionCatalog.h"
#include "Velmora/Views/Settings/SettingsSectionName.h"
#include "Velmora/Views/Settings/SettingsSectionRegistry.h"
#include "Velmora/Views/Settings/Speech/ModelSettingsView.h"
#include "Velmora/Views/Settings/Speech/ProfileCardGrid.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "Views/RootViewServices.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace velmora {
namespace {
namespace modelSettingsViewTests {

using dantrel::test::runEventLoopUntil;
using Keys = AppPreferencesKeys;

// The lookup is dereferenced without a check, so id must name a model in the catalogue, such as
// ggml-tiny.
WhisperModel catalogueModel(const char* id) {
    return *WhisperModelCatalog::model(QString::fromLatin1(id));
}

// Members are destroyed from last to first, so their order matters: the view goes before the
// manager it refers to, and the manager before its clock, its defaults store and the temporary
// folder.
class ModelSettingsViewTests : public ::testing::Test {
protected:
    // The machine's clock, for what animates in real time.
    BootTimeClock machineClock_;

    struct Setup {
        QString hubBase = QStringLiteral("http://127.0.0.1:9/hub");
        // One shifted by 40 is 1,099,511,627,776 bytes, enough for the space check to pass unless
        // a test lowers it. The shift needs the 64-bit type, since 40 exceeds the width of a
        // 32-bit int.
        std::optional<qint64> freeSpace = qint64{1} << 40;
        // Starts empty instead of inheriting the variables of the test process, so a switch set on
        // the machine running the tests does not alter the page.
        QProcessEnvironment process{};
    };

    // Replaces the manager and the view, so a test can call it several times. The old view is
    // destroyed before the old manager it refers to. References to rows, cards or the view from an
    // earlier call dangle afterwards.
    ModelSettingsView& makeView(const Setup& setup) {
        // A scroll area owns the widget set on it. Taking the view back leaves the unique_ptr as
        // its one owner; on the first call there is nothing to take.
        scroll.takeWidget();
        view.reset();
        manager.reset();
        WhisperModelManager::Environment environment;
        // The store and the models folder belong to the fixture, so preferences and files from
        // before a rebuild are still there for the next manager.
        environment.defaults = defaults;
        environment.modelsDirectory = modelsFolder();
        environment.modelHubBase = setup.hubBase;
        // The free space is captured by value because the manager keeps the probe, while setup is
        // often a temporary that ends with the makeView call.
        environment.freeSpaceProbe = [space = setup.freeSpace](const QString&) {
            return space;
        };
        environment.machine = machine;
        environment.clock = &clock;
        manager = std::make_unique<WhisperModelManager>(environment);
        view = std::make_unique<ModelSettingsView>(
            *manager, ModelSettingsView::Environment{
                          .machine = machine, .process = setup.process, .clock = &machineClock_});
        scroll.setWidget(view.get());
        scroll.setWidgetResizable(true);
        // With a resizable widget the view follows this width. The 960 pixels leave the profile
        // grid between 940 and 1100 wide, which the column test relies on.
        scroll.resize(960, 900);
        scroll.show();
        // Delivers the pending show and layout events, so that tests can read real widths, heights
        // and positions as soon as this returns.
        QCoreApplication::processEvents();
        return *view;
    }
    ModelSettingsView& makeView() { return makeView(Setup{}); }

    // Takes the view out of the scroll area before the members go, so the unique_ptr alone deletes
    // it.
    ~ModelSettingsViewTests() override { scroll.takeWidget(); }

    QString modelsFolder() const { return folder.filePath(QStringLiteral("Models")); }

    // Writes a model file under its catalogue name; for ggml-base that is ggml-base.bin in the
    // models folder. A manager that already exists has to reload before it counts the file.
    void placeModel(const char* id) const {
        QDir().mkpath(modelsFolder());
        dantrel::test::GgmlWhisperModelWriter().write(
            (modelsFolder() + QLatin1Char('/') + catalogueModel(id).name).toStdString());
    }

    // Finds a row by model id in the current view. A missing row throws with the id as its
    // message, which fails the test there instead of passing on a null pointer.
    ModelRow& row(const char* id) const {
        for (ModelRow* candidate : view->modelRows()) {
            if (candidate->model().id == QLatin1String(id)) {
                return *candidate;
            }
        }
        throw std::runtime_error(id);
    }

    // The counterpart of row() for profile cards, with the same rule: a missing card throws, and
    // the reference lasts no longer than the current view.
    LocalModelProfileCard& card(LocalModelProfile::ID id) const {
        for (LocalModelProfileCard* candidate : view->profileCards()) {
            if (candidate->profile().id == id) {
                return *candidate;
            }
        }
        throw std::runtime_error("no card");
    }

    // Opens a second store on the same file rather than asking the shared one, so a value counts
    // only once it has been written to disk.
    std::optional<QString> storedActiveModel() const {
        return UserDefaultsStore(folder.filePath(QStringLiteral("defaults.json")))
            .string(Keys::activeWhisperModelId);
    }

    void screenshot(const QString& name) const {
        EXPECT_TRUE(
            dantrel::test::saveScreenshot(*view, QStringLiteral("settings-model-library-") + name));
    }

    // A fixed machine keeps the recommendation the same wherever the tests run. Its 16 GB lead to
    // the accurate profile.
    static inline const SystemCapabilityProfile machine{
        .isAppleSilicon = true, .memoryGB = 16, .logicalCPUCount = 8};
    // Declared before the widgets, so the design system is set up before they exist and outlives
    // them.
    test::DesignSystemScope design;
    QTemporaryDir folder;
    // Its path comes from folder, which therefore has to be declared first.
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
    QScrollArea scroll;
    BootTimeClock clock;
    std::unique_ptr<WhisperModelManager> manager;
    std::unique_ptr<ModelSettingsView> view;
};

// With no files and no choice, the recommendation drives the page: the accurate profile names the
// download button and marks one card, and its preferred model marks one row.
TEST_F(ModelSettingsViewTests, AnEmptyLibraryOffersTheRecommendedProfile) {
    makeView();
    // Sixteen gigabytes take the accurate profile and its preferred model.
    const LocalModelProfile recommended = LocalModelProfile::recommendedProfile(machine);
    EXPECT_EQ(view->recommendedProfile(), recommended);
    EXPECT_EQ(recommended.id, LocalModelProfile::ID::accurate);
    EXPECT_EQ(recommended.preferredModel().id, QStringLiteral("ggml-large-v3-turbo"));
    // isVisibleTo asks whether the widget would show if the view did, so the answer does not
    // depend on the window itself being on screen.
    EXPECT_FALSE(view->banner().isVisibleTo(view.get()));

    EXPECT_EQ(view->localEngineSection().title(), QStringLiteral("Local Engine"));
    EXPECT_EQ(view->localEngineSection().footerLabel()->text(),
              QStringLiteral("Only local engines proven in this build are shown here."));
    const auto* whisper = view->findChild<QWidget*>(QStringLiteral("engineRow_whisper"));
    ASSERT_NE(whisper, nullptr);
    EXPECT_EQ(whisper->findChild<VLLabel*>(QStringLiteral("engineName"))->text(),
              QStringLiteral("Whisper"));
    EXPECT_EQ(whisper->findChild<VLLabel*>(QStringLiteral("engineSummary"))->text(),
              QStringLiteral("Supported local engine in this build."));
    EXPECT_EQ(whisper->findChild<TagBadge*>()->label(), QStringLiteral("Current"));
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("engineRow_fastLocalCoreML")), nullptr);

    // A recommendation is not a selection: the label stays at no profile, and the download button
    // takes the place of the picker while no profile is ready to use.
    EXPECT_EQ(view->selectedProfileLabel().text(), QStringLiteral("No profile selected"));
    EXPECT_FALSE(view->profilePicker().isVisibleTo(view.get()));
    QPushButton& download = view->downloadRecommendedButton();
    EXPECT_TRUE(download.isVisibleTo(view.get()));
    EXPECT_EQ(download.text(), QStringLiteral("Download Accurate"));
    EXPECT_EQ(download.toolTip(), QStringLiteral("Download the recommended local profile"));
    EXPECT_EQ(view->voiceQualitySection().footerLabel()->text(),
              QStringLiteral("Pick the voice quality that matches your speed and accuracy needs."));

    // The count is asserted, not just expected, because the loop below indexes up to 3 and would
    // run past a shorter list.
    ASSERT_EQ(view->profileCards().size(), 4);
    for (int index = 0; index < 4; ++index) {
        const LocalModelProfileCard& profileCard = *view->profileCards().at(index);
        // Cards keep the order of LocalModelProfile::all(), so comparing by index checks both the
        // content and the order.
        EXPECT_EQ(profileCard.profile(), LocalModelProfile::all().at(index));
        EXPECT_FALSE(profileCard.state().isSelected);
        EXPECT_EQ(profileCard.state().isRecommended, profileCard.profile().id == recommended.id);
        EXPECT_EQ(profileCard.footer(), LocalModelProfileCard::Footer::download);
        EXPECT_GE(profileCard.height(), LocalModelProfileCard::minimumCardHeight);
    }
    // Each card downloads its profile's preferred model.
    EXPECT_EQ(card(LocalModelProfile::ID::balanced)
                  .findChild<VLLabel*>(QStringLiteral("profileStatus"))
                  ->text(),
              QStringLiteral("Downloads Large V3 Turbo (Q5) for this voice quality"));
    EXPECT_EQ(card(LocalModelProfile::ID::accurate)
                  .findChild<VLLabel*>(QStringLiteral("profileStatus"))
                  ->text(),
              QStringLiteral("Downloads Large V3 Turbo for this voice quality"));
    // Equal sizes make it valid to index both lists together in the loop; the rows must follow the
    // catalogue's order.
    ASSERT_EQ(view->modelRows().size(), WhisperModelCatalog::allModels().size());
    for (int index = 0; index < view->modelRows().size(); ++index) {
        const ModelRow& modelRow = *view->modelRows().at(index);
        EXPECT_EQ(modelRow.model(), WhisperModelCatalog::allModels().at(index));
        EXPECT_FALSE(modelRow.state().isActive);
        EXPECT_EQ(modelRow.state().isRecommended,
                  modelRow.model().id == QStringLiteral("ggml-large-v3-turbo"));
        EXPECT_EQ(modelRow.actionState(), ModelRow::ActionState::notDownloaded);
    }
    EXPECT_EQ(
        view->findChild<SSection*>(QStringLiteral("whisperLibrarySection"))->footerLabel()->text(),
        QStringLiteral(
            "Raw whisper.cpp models behind the curated profiles. The Parakeet "
            "(TorchScript) engine is set up separately under Settings → Speech Engine."));
    // Building the page and recommending a model must not write a choice to the preferences.
    EXPECT_FALSE(storedActiveModel().has_value());
    screenshot(QStringLiteral("empty"));
}

// The static rule is checked on plain numbers first, then the laid-out grid is checked against it.
TEST_F(ModelSettingsViewTests, TheGridFitsAsManyColumnsAsTheWidthAllows) {
    struct Case {
        int width;
        int columns;
    };
    // At 259 there is still one column, so a narrow grid keeps showing its cards. The pair 531 and
    // 532 pins the exact width at which a second column fits.
    for (const Case c : {Case{259, 1}, Case{531, 1}, Case{532, 2}, Case{940, 3}, Case{1100, 4}}) {
        EXPECT_EQ(ProfileCardGrid::columnCount(c.width), c.columns) << c.width;
    }
    makeView();
    // Checks the precondition of the lines below: the grid really got a width in the range this
    // test was written for, so a change in margins fails here first.
    ASSERT_GE(view->profileGrid().width(), 940);
    ASSERT_LT(view->profileGrid().width(), 1100);
    EXPECT_EQ(view->profileGrid().columns(), 3);
    // Four cards over three columns leave one for the second row. Fast and accurate share the
    // first row, and max is the card that wraps.
    EXPECT_EQ(card(LocalModelProfile::ID::fast).y(), card(LocalModelProfile::ID::accurate).y());
    EXPECT_GT(card(LocalModelProfile::ID::max).y(), card(LocalModelProfile::ID::fast).y());
}

TEST_F(ModelSettingsViewTests, ADownloadMovesOnlyItsRowsBarAndItsCardsFooterAndCancels) {
    // Four million bytes let the transfer be caught part-way, with some progress made and the
    // download still running.
    const std::string body(4'000'000, 'x');
    dantrel::test::LoopbackModelHub hub({{"ggml-tiny.bin", body}});
    makeView({.hubBase = hub.base("slow")});
    // A QPointer turns null when its widget is destroyed. That lets the test prove that progress
    // updates the existing row and card instead of rebuilding them.
    const QPointer<ModelRow> tinyRow = &row("ggml-tiny");
    const QPointer<LocalModelProfileCard> fastCard = &card(LocalModelProfile::ID::fast);

    tinyRow->findChild<QPushButton*>(QStringLiteral("downloadButton"))->click();
    // Read straight after the click with no turn of the event loop, so the row and the card of the
    // same model must both switch at once.
    EXPECT_EQ(tinyRow->actionState(), ModelRow::ActionState::downloading);
    EXPECT_EQ(fastCard->footer(), LocalModelProfileCard::Footer::downloading);
    // Bytes arrive through the event loop, so the bar can move only while it runs.
    ASSERT_TRUE(runEventLoopUntil([&] { return tinyRow->progressBar().value() > 0; }));
    // Other rows and cards, and the widgets themselves, stay as they were.
    EXPECT_EQ(row("ggml-base").actionState(), ModelRow::ActionState::notDownloaded);
    EXPECT_EQ(card(LocalModelProfile::ID::balanced).footer(),
              LocalModelProfileCard::Footer::download);
    EXPECT_TRUE(tinyRow && fastCard);
    screenshot(QStringLiteral("downloading"));

    tinyRow->findChild<QPushButton*>(QStringLiteral("cancelDownloadButton"))->click();
    // Cancelling also takes effect within the click: the manager drops the entry, and the row and
    // card offer the download again.
    EXPECT_FALSE(manager->downloadProgress().contains(QStringLiteral("ggml-tiny")));
    EXPECT_EQ(tinyRow->actionState(), ModelRow::ActionState::notDownloaded);
    EXPECT_EQ(fastCard->footer(), LocalModelProfileCard::Footer::download);

    // The card's own download and cancel go to the same model.
    fastCard->findChild<QPushButton*>(QStringLiteral("downloadButton"))->click();
    EXPECT_TRUE(manager->downloadProgress().contains(QStringLiteral("ggml-tiny")));
    EXPECT_EQ(tinyRow->actionState(), ModelRow::ActionState::downloading);
    fastCard->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    EXPECT_TRUE(manager->downloadProgress().isEmpty());
    // Neither starting nor cancelling a download makes the model the active one.
    EXPECT_FALSE(storedActiveModel().has_value());
    hub.release();
}

// Runs three ways a download can fail and expects the same page after each: the manager's message
// in the banner, and the row and card back to offering the download.
TEST_F(ModelSettingsViewTests, TheBannerShowsTheManagersMessageUntilItIsCleared) {
    // A file of the catalogue's size that is not a model.
    const std::string unmarked(static_cast<std::size_t>(catalogueModel("ggml-tiny").sizeBytes),
                               '\0');
    dantrel::test::LoopbackModelHub hub({{"ggml-tiny.bin", unmarked}});
    // The message is a prefix of the expected text. "Not enough disk space. Need " stops before
    // the sizes, which the test leaves open.
    struct Case {
        const char* name;
        Setup setup;
        QString message;
    };
    const Case cases[] = {
        {"missing on the hub",
         {.hubBase = hub.base("hub") + QStringLiteral("/missing")},
         QString()},
        {"no room",
         {.hubBase = hub.base("hub"), .freeSpace = 1'000'000},
         QStringLiteral("Not enough disk space. Need ")},
        {"not a model",
         {.hubBase = hub.base("hub")},
         QStringLiteral("Downloaded file is not a valid Whisper model. Try downloading again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each case starts without an error. Otherwise the wait below could be
        // met by the message left from the case before.
        makeView(c.setup);
        row("ggml-tiny").findChild<QPushButton*>(QStringLiteral("downloadButton"))->click();
        // The error and the end of the progress entry are awaited separately, so the checks see
        // both in place whichever comes first.
        ASSERT_TRUE(runEventLoopUntil([&] { return manager->downloadError().has_value(); }));
        ASSERT_TRUE(runEventLoopUntil([&] { return manager->downloadProgress().isEmpty(); }));
        EXPECT_TRUE(view->banner().isVisibleTo(view.get()));
        EXPECT_EQ(view->bannerLabel().text(), *manager->downloadError());
        EXPECT_TRUE(view->bannerLabel().text().startsWith(c.message));
        EXPECT_EQ(view->bannerLabel().symbol(), QStringLiteral("exclamationmark.triangle.fill"));
        // In the last case the file had the right size but the wrong content, and it still must
        // not count as downloaded.
        EXPECT_EQ(row("ggml-tiny").actionState(), ModelRow::ActionState::notDownloaded);
        EXPECT_EQ(card(LocalModelProfile::ID::fast).footer(),
                  LocalModelProfileCard::Footer::download);
    }
    screenshot(QStringLiteral("banner"));

    // Choosing a model clears it.
    placeModel("ggml-base");
    // The file was placed after the manager was built, so the folder has to be read again before
    // the model can be chosen.
    manager->loadAvailableModels();
    manager->selectModel(catalogueModel("ggml-base"));
    EXPECT_FALSE(view->banner().isVisibleTo(view.get()));
}

TEST_F(ModelSettingsViewTests, ThePickerListsReadyProfilesAndAChoiceUsesTheirBestModel) {
    placeModel("ggml-small");
    makeView();
    // The active model's file is gone (or never came): no profile stands.
    manager->selectModel(catalogueModel("ggml-tiny"));
    EXPECT_EQ(view->selectedProfileLabel().text(), QStringLiteral("No profile selected"));
    EXPECT_EQ(view->voiceQualitySection().footerLabel()->text(),
              QStringLiteral("Pick the voice quality that matches your speed and accuracy needs."));
    QComboBox& picker = view->profilePicker();
    EXPECT_TRUE(picker.isVisibleTo(view.get()));
    EXPECT_FALSE(view->downloadRecommendedButton().isVisibleTo(view.get()));
    EXPECT_EQ(picker.width(), ModelSettingsView::profilePickerWidth);
    // Of the four profiles only Balanced has a model on disk, the small one, so it is the single
    // entry.
    ASSERT_EQ(picker.count(), 1);
    EXPECT_EQ(picker.itemText(0), QStringLiteral("Balanced"));
    // Index -1 means nothing is chosen, which makes the combo box show its placeholder. That names
    // the recommended profile, Accurate, although it is not in the list.
    EXPECT_EQ(picker.currentIndex(), -1);
    EXPECT_EQ(picker.placeholderText(), QStringLiteral("Accurate"));
    // Being active and being downloaded are separate facts: the row is marked active, yet its
    // action is still the download because the file is absent.
    EXPECT_TRUE(row("ggml-tiny").state().isActive);
    EXPECT_EQ(row("ggml-tiny").actionState(), ModelRow::ActionState::notDownloaded);
    EXPECT_EQ(card(LocalModelProfile::ID::balanced).footer(), LocalModelProfileCard::Footer::use);
    // Refilling the picker chose nothing.
    EXPECT_EQ(storedActiveModel(), std::optional<QString>(QStringLiteral("ggml-tiny")));

    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user, so the test emits it itself.
    picker.setCurrentIndex(0);
    Q_EMIT picker.activated(0);
    // Balanced prefers Large V3 Turbo (Q5), as its card says in an empty library, but that file is
    // absent here, so the choice falls to the small model on disk.
    EXPECT_EQ(manager->activeModelId(), std::optional<QString>(QStringLiteral("ggml-small")));
    EXPECT_EQ(storedActiveModel(), std::optional<QString>(QStringLiteral("ggml-small")));
    EXPECT_EQ(view->selectedProfileLabel().text(), QStringLiteral("Balanced"));
    EXPECT_EQ(view->voiceQualitySection().footerLabel()->text(),
              QStringLiteral("Balanced is currently backed by Small."));
    EXPECT_EQ(picker.currentIndex(), 0);
    EXPECT_EQ(card(LocalModelProfile::ID::balanced).footer(),
              LocalModelProfileCard::Footer::selected);
    EXPECT_EQ(row("ggml-small").actionState(), ModelRow::ActionState::active);
}

TEST_F(ModelSettingsViewTests, RowsAndCardsUseAndDeleteThroughTheManager) {
    placeModel("ggml-tiny");
    placeModel("ggml-base");
    makeView();
    // Using a row's model also selects the profile it belongs to: ggml-base makes Balanced the
    // selected card.
    row("ggml-base").findChild<QPushButton*>(QStringLiteral("useButton"))->click();
    EXPECT_EQ(storedActiveModel(), std::optional<QString>(QStringLiteral("ggml-base")));
    EXPECT_EQ(card(LocalModelProfile::ID::balanced).footer(),
              LocalModelProfileCard::Footer::selected);
    card(LocalModelProfile::ID::fast)
        .findChild<QPushButton*>(QStringLiteral("useProfileButton"))
        ->click();
    EXPECT_EQ(storedActiveModel(), std::optional<QString>(QStringLiteral("ggml-tiny")));
    EXPECT_EQ(view->selectedProfileLabel().text(), QStringLiteral("Fast"));

    // This reference is used until the end of the test, so the row must survive the deletion of
    // its file and change its state in place.
    ModelRow& base = row("ggml-base");
    base.findChild<QPushButton*>(QStringLiteral("deleteButton"))->click();
    ASSERT_NE(base.deleteConfirmation(), nullptr);
    base.deleteConfirmation()
        ->findChild<QPushButton*>(QStringLiteral("cancelDeleteButton"))
        ->click();
    // Runs what the cancel may have queued, so that a deletion started by mistake would have a
    // chance to show in the check below.
    QCoreApplication::processEvents();
    const QString baseFile = modelsFolder() + QStringLiteral("/ggml-base.bin");
    EXPECT_TRUE(QFile::exists(baseFile));
    base.findChild<QPushButton*>(QStringLiteral("deleteButton"))->click();
    base.deleteConfirmation()
        ->findChild<QPushButton*>(QStringLiteral("confirmDeleteButton"))
        ->click();
    // The file's removal and the row's update are awaited one after the other, since the row may
    // follow later than the disk.
    ASSERT_TRUE(runEventLoopUntil([&] { return !QFile::exists(baseFile); }));
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return base.actionState() == ModelRow::ActionState::notDownloaded; }));
    // Deleting a model other than the active one leaves the active choice untouched.
    EXPECT_EQ(manager->activeModelId(), std::optional<QString>(QStringLiteral("ggml-tiny")));
    EXPECT_EQ(row("ggml-tiny").actionState(), ModelRow::ActionState::active);
}

TEST_F(ModelSettingsViewTests, TheFastLocalSwitchAddsAGuardedEngineRow) {
    QProcessEnvironment process;
    // The value has a leading space, a capital and a line break, so the switch must be read
    // without regard to surrounding whitespace or case.
    process.insert(QStringLiteral("DANTREL_FAST_LOCAL_UI"), QStringLiteral(" Yes\n"));
    makeView({.process = process});
    const auto* fast = view->findChild<QWidget*>(QStringLiteral("engineRow_fastLocalCoreML"));
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->findChild<VLLabel*>(QStringLiteral("engineName"))->text(),
              QStringLiteral("Fast local"));
    EXPECT_EQ(fast->findChild<TagBadge*>()->label(), QStringLiteral("Guarded"));
    // The extra row does not displace Whisper, which remains the current engine; only the
    // section's footer changes its text.
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("engineRow_whisper"))
                  ->findChild<TagBadge*>()
                  ->label(),
              QStringLiteral("Current"));
    EXPECT_EQ(view->localEngineSection().footerLabel()->text(),
              QStringLiteral("Fast local engine — coming in future update."));
    EXPECT_TRUE(dantrel::test::saveScreenshot(view->localEngineSection(),
                                              QStringLiteral("settings-model-library-fast-local")));
}

// Asks the standard catalogue for the page by its section name, the way in that does not construct
// the view directly.
TEST_F(ModelSettingsViewTests, TheStandardCatalogueBuildsTheLibrary) {
    makeView();
    // Declared before the page that uses it, so it is destroyed after it.
    const test::RootViewServices services;
    const SettingsPageEnvironment page{
        .services = &services.views(), .modelManager = manager.get(), .machine = machine};
    const std::unique_ptr<QWidget> made = SettingsSectionCatalog::standard().make(
        SettingsSectionName::modelSettings, {page, SettingsWindowTab::voiceSetup, {}});
    // The cast gives null both for another widget type and for no widget at all, so this one check
    // covers both.
    EXPECT_NE(dynamic_cast<ModelSettingsView*>(made.get()), nullptr);
}

} // namespace modelSettingsViewTests
} // namespace
} // namespace velmora
