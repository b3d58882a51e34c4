/*
 * Drives a real SetupWorkspaceView over a navigation model and a settings store, and checks what
 * chip clicks, section requests and resizes do to the shown page, the stored tab and the scroll
 * position. Most tests call open(), act through chip() or the navigation model, run the event loop
 * for the queued part of the work, then advance the manual clock to finish the scroll animation.
 * What is stored before open() decides the tab it starts on. A section request is served in a
 * later event loop turn, so checks made before and after processEvents() see different states. The
 * last test builds a whole MainWindow instead.
 */
#include "Design/ComponentTestSupport.h"
#include "SettingsViewTestSupport.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/MainWindow.h"
#include "Velmora/Views/MainWindowDetailView.h"
#include "Velmora/Views/Settings/SettingsFeatureCluster.h"
#include "Velmora/Views/Settings/SettingsSectionName.h"
#include "Velmora/Views/Settings/SettingsTabDetailContent.h"
#include "Velmora/Views/Settings/SetupSectionPicker.h"
#include "Velmora/Views/Settings/SetupTabChip.h"
#include "Velmora/Views/Settings/SetupWorkspaceView.h"
#include "Velmora/Views/Settings/Speech/ModelRow.h"
#include "Velmora/Views/Settings/Speech/ModelSettingsView.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowNavigationModel.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowNavigationModel.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutStore.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "Views/RootViewServices.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Members are destroyed in reverse order of declaration, so the view goes before the navigation
// model, clock, services and managers it was given by pointer or reference. Keep a new dependency
// of the view above it.
class SetupWorkspaceViewTests : public ::testing::Test {
protected:
    // The machine's clock, for what animates in real time.
    BootTimeClock machineClock_;

    // Takes the store that comes with the temporary model manager, so what a test writes through
    // `defaults` is what the navigation model built later in open() reads.
    SetupWorkspaceViewTests() { defaults = models.defaults; }

    // Lends raw pointers to fixture members, so a page built from this must not outlive the
    // fixture. Tests that change the section registry do so before open(), so that the first page
    // already uses the change.
    SettingsPageEnvironment pageEnvironment() {
        return SettingsPageEnvironment{
            .services = &services.views(),
            .modelManager = models.manager.get(),
            .sections = &stub.registry,
        };
    }

    // The workspace as the only content of a window of this size, over a
    // navigation model restored from the preferences.
    SetupWorkspaceView& open(QSize size = {1000, 640}, bool show = true) {
        // The old view refers to the old navigation model, so it has to go first. Replacing the
        // model while the view lives would leave that reference dangling.
        view.reset();
        // voiceSetup is only the fallback: a valid tab name already in the store wins, which is
        // how a second open() in one test comes back to the tab chosen before.
        navigation = std::make_unique<SettingsWindowNavigationModel>(SettingsWindowTab::voiceSetup,
                                                                     defaults);
        view = std::make_unique<SetupWorkspaceView>(pageEnvironment(), *navigation, nullptr, clock);
        // Records each request for a main window tab instead of acting on it, so a test can prove
        // that choosing a chip never leaves Setup.
        NavigationEnvironment::install(
            *view, NavigationEnvironment{
                       .navigateToMainTab = [this](MainWindowTab tab) { mainTabs.append(tab); },
                   });
        view->resize(size);
        // A hidden workspace is left without an event loop turn as well, so a test can make a
        // request before the first show.
        if (show) {
            view->show();
            QCoreApplication::processEvents();
        }
        return *view;
    }

    // Uses EXPECT because the ASSERT macros return from the function and work only where it
    // returns void.
    SetupTabChip& chip(SettingsWindowTab tab) const {
        SetupTabChip* chip = view->sectionPicker().chip(tab);
        EXPECT_NE(chip, nullptr);
        return *chip;
    }

    // Reads the store rather than the model, so it tells what was saved and not merely what is
    // selected.
    std::optional<QString> storedTab() const {
        return defaults->string(SettingsWindowNavigationModel::lastSelectedSettingsTabKey);
    }

    int scrollValue() const { return view->scrollArea().verticalScrollBar()->value(); }

    // Where the cluster answering to `identity` starts in the scrolled column.
    int clusterTop(const QString& identity) const {
        const SettingsFeatureCluster* cluster =
            SettingsFeatureCluster::find(view->page(), identity);
        EXPECT_NE(cluster, nullptr);
        // Mapped to the scrolled widget and not to the viewport, so the result stays the same
        // while the bar moves and can be compared with its value. A missing cluster gives -1,
        // which no scroll position equals.
        return cluster == nullptr ? -1 : cluster->mapTo(view->scrollArea().widget(), QPoint()).y();
    }

    test::DesignSystemScope design;
    test::TemporaryModelManager models;
    std::shared_ptr<UserDefaultsStore> defaults;
    test::RecordingSectionRegistry stub{test::allSectionNames()};
    const test::RootViewServices services;
    // Scroll animations of the view made by open() move only when a test advances this clock,
    // which makes positions halfway repeatable.
    dantrel::test::ManualClock clock;
    std::unique_ptr<SettingsWindowNavigationModel> navigation;
    std::unique_ptr<SetupWorkspaceView> view;
    // The main window tabs asked for through the navigation environment, in order of the requests.
    QList<MainWindowTab> mainTabs;
};

TEST_F(SetupWorkspaceViewTests, ShowsTheHeadingAndOneChipPerTabInOrder) {
    open();
    const auto* title = view->findChild<QLabel*>(QStringLiteral("setupTitle"));
    const auto* line = view->findChild<QLabel*>(QStringLiteral("setupSubtitle"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Setup"));
    EXPECT_EQ(line->text(), QStringLiteral("Keep diagnostics, audio devices, voice, AI, shortcuts, "
                                           "and advanced controls in one place."));

    const QStringList titles = {"Diagnostics", "General",   "Audio Devices", "Dictation",
                                "AI & Modes",  "Shortcuts", "Advanced"};
    const QList<SetupTabChip*>& chips = view->sectionPicker().chips();
    ASSERT_EQ(chips.size(), 7);
    // Titles, allSettingsWindowTabs and the chips are compared index by index, so reordering the
    // tabs means reordering the title list above too.
    for (int index = 0; index < chips.size(); ++index) {
        const SetupTabChip& chip = *chips.at(index);
        SCOPED_TRACE(titles.at(index).toStdString());
        EXPECT_EQ(chip.tab(), allSettingsWindowTabs.at(index));
        EXPECT_EQ(chip.text(), titles.at(index));
        EXPECT_EQ(chip.toolTip(), titles.at(index));
        EXPECT_EQ(chip.cursor().shape(), Qt::PointingHandCursor);
        // Nothing has been stored yet, so the fallback tab is the selected one; its chip is the
        // fourth, titled Dictation.
        const bool selected = chip.tab() == SettingsWindowTab::voiceSetup;
        EXPECT_EQ(chip.isSelected(), selected);
        // Qt takes a non-const object here, hence the cast. The checks below make sure that a
        // screen reader is told of the selection and does not depend on the colours.
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(const_cast<SetupTabChip*>(&chip));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), titles.at(index));
        EXPECT_EQ(accessible->text(QAccessible::Value),
                  selected ? QStringLiteral("Selected") : QStringLiteral("Not selected"));
        EXPECT_EQ(static_cast<bool>(accessible->state().selected), selected);
        EXPECT_EQ(chip.backgroundColor(), selected ? VLColor::primary() : VLColor::surface());
        EXPECT_EQ(chip.foregroundColor(),
                  selected ? VLColor::backgroundDark() : VLColor::textPrimary());
        EXPECT_EQ(chip.borderColor(), selected ? VLColor::primary() : VLColor::surfaceRaised());
        // A growing x with an unchanged y means that all seven chips fit on one row at the default
        // width of 1000.
        if (index > 0) {
            EXPECT_GT(chip.x(), chips.at(index - 1)->x());
            EXPECT_EQ(chip.y(), chips.at(index - 1)->y());
        }
    }
    EXPECT_EQ(view->page().tab(), SettingsWindowTab::voiceSetup);
}

TEST_F(SetupWorkspaceViewTests, ChoosingAChipShowsItsPageAndStoresIt) {
    open();
    // The guarded pointer turns null when the page is destroyed, so the check below tells a
    // deleted page from one that is merely hidden.
    const QPointer<SettingsTabDetailContent> dictation = &view->page();
    // No event loop turn follows the click, so selecting, storing and swapping the page must all
    // happen within it.
    chip(SettingsWindowTab::general).click();
    EXPECT_EQ(navigation->selectedTab(), SettingsWindowTab::general);
    EXPECT_EQ(storedTab(), QStringLiteral("general"));
    EXPECT_EQ(view->page().tab(), SettingsWindowTab::general);
    EXPECT_TRUE(dictation.isNull());
    EXPECT_TRUE(chip(SettingsWindowTab::general).isSelected());
    EXPECT_FALSE(chip(SettingsWindowTab::voiceSetup).isSelected());
    EXPECT_TRUE(mainTabs.isEmpty());

    // A new workspace restores the stored tab.
    open();
    EXPECT_EQ(view->page().tab(), SettingsWindowTab::general);
    EXPECT_TRUE(chip(SettingsWindowTab::general).isSelected());
}

TEST_F(SetupWorkspaceViewTests, AnotherPageStartsAtItsTop) {
    // The low window makes the page taller than the viewport, so there is something to scroll.
    open({1000, 480});
    QScrollBar& bar = *view->scrollArea().verticalScrollBar();
    // A range of 200 or less would clamp the next call, or leave it at the very end of the page.
    ASSERT_GT(bar.maximum(), 200);
    bar.setValue(200);
    chip(SettingsWindowTab::advanced).click();
    // Swapping the page posts layout requests, and handling one can post another, so a few turns
    // are run before the position is read. The manual clock stands still, so the return to 0
    // cannot depend on an animation.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(scrollValue(), 0);
}

TEST_F(SetupWorkspaceViewTests, AStoredNameOfNoTabFallsBackToDictation) {
    // This is the title of a chip and not a stored tab name; those look like "general" or
    // "aiModes". The lookup must therefore fail even though the word appears on screen.
    defaults->setString(SettingsWindowNavigationModel::lastSelectedSettingsTabKey,
                        QStringLiteral("Diagnostics"));
    open();
    EXPECT_EQ(view->page().tab(), SettingsWindowTab::voiceSetup);
    EXPECT_TRUE(chip(SettingsWindowTab::voiceSetup).isSelected());
    // Nothing is written until a chip is chosen.
    EXPECT_EQ(storedTab(), QStringLiteral("Diagnostics"));
}

TEST_F(SetupWorkspaceViewTests, TheAudioChipShowsTheDevicesPageInSetupUnderTheChipBar) {
    defaults->setString(SettingsWindowNavigationModel::lastSelectedSettingsTabKey,
                        QStringLiteral("aiModes"));
    open();
    // Leaves a section request pending. No event loop turn runs before the click, so it is the
    // click that has to drop it.
    navigation->show(SettingsWindowTab::aiModes, SettingsWindowSectionTarget::speechEngine);
    chip(SettingsWindowTab::audio).click();
    // The main window stays on Setup: no other workspace is asked for.
    EXPECT_TRUE(mainTabs.isEmpty());
    EXPECT_EQ(navigation->selectedTab(), SettingsWindowTab::audio);
    EXPECT_EQ(navigation->requestedSectionTarget(), std::nullopt);
    EXPECT_EQ(storedTab(), QStringLiteral("audio"));
    EXPECT_TRUE(chip(SettingsWindowTab::audio).isSelected());
    EXPECT_FALSE(chip(SettingsWindowTab::aiModes).isSelected());
    EXPECT_EQ(view->page().tab(), SettingsWindowTab::audio);
    EXPECT_TRUE(view->sectionPicker().isVisible());

    // Another chip leaves the devices page for its own, still in Setup.
    chip(SettingsWindowTab::general).click();
    EXPECT_TRUE(mainTabs.isEmpty());
    EXPECT_EQ(view->page().tab(), SettingsWindowTab::general);
}

TEST_F(SetupWorkspaceViewTests, ChoosingTheSelectedChipStoresItAgainAndDropsAPendingRequest) {
    open();
    // With the key removed, a stored value at the end can come only from the calls that follow.
    defaults->removeObject(SettingsWindowNavigationModel::lastSelectedSettingsTabKey);
    // The tab stays the same, so only the pending section tells whether the click was handled or
    // ignored as a choice of the current tab.
    navigation->show(SettingsWindowTab::voiceSetup, SettingsWindowSectionTarget::speechEngine);
    chip(SettingsWindowTab::voiceSetup).click();
    EXPECT_EQ(navigation->requestedSectionTarget(), std::nullopt);
    EXPECT_EQ(storedTab(), QStringLiteral("voiceSetup"));
    EXPECT_EQ(view->page().tab(), SettingsWindowTab::voiceSetup);
}

// The form is the workspace width less 64, held between 320 and 940. A width of 1000 gives 936,
// 1100 would give 1036 and stops at 940, 700 gives 636, and 300 would give 236 and is raised to
// 320.
TEST_F(SetupWorkspaceViewTests, TheFormColumnFollowsTheWorkspaceWidth) {
    struct Case {
        int width;
        int form;
    };
    open();
    for (const Case& expected : {Case{1000, 936}, Case{1100, 940}, Case{1400, 940}, Case{700, 636},
                                 Case{300, 320}, Case{200, 320}}) {
        SCOPED_TRACE(expected.width);
        view->resize(expected.width, 640);
        QCoreApplication::processEvents();
        // The window must really take the requested width, even 200, which is narrower than the
        // form. A minimum size on the view would make the later numbers meaningless.
        ASSERT_EQ(view->width(), expected.width);
        EXPECT_EQ(view->formWidth(), expected.form);
        EXPECT_EQ(view->page().width(), expected.form);
        // The page keeps its left padding at every width, so in a wide window the spare room lies
        // to the right and the form is not centred.
        EXPECT_EQ(view->page().mapTo(view->scrollArea().widget(), QPoint()),
                  QPoint(SetupWorkspaceView::contentHorizontalPadding,
                         SetupWorkspaceView::contentTopPadding));
        EXPECT_LE(view->header().width(), expected.form);
        // The chips use the bar's whole width, not only the form's.
        EXPECT_EQ(view->sectionPicker().width(),
                  expected.width - 2 * SetupWorkspaceView::barHorizontalPadding);
    }
}

TEST_F(SetupWorkspaceViewTests, ChipsWrapOntoMoreRowsWhenNarrow) {
    open({500, 640});
    // Each distinct y is one row of chips, so the size of the set is the number of rows.
    QSet<int> rows;
    for (const SetupTabChip* chip : view->sectionPicker().chips()) {
        rows.insert(chip->y());
        // QRect::right() is x + width - 1, the last pixel inside the chip, so this allows a chip
        // to end exactly at the edge of the bar.
        EXPECT_LE(chip->geometry().right(), view->sectionPicker().width());
    }
    EXPECT_GT(rows.size(), 1);
    // The page starts below the wrapped bar.
    EXPECT_GE(view->scrollArea().y(), view->sectionPicker().geometry().bottom());
    EXPECT_TRUE(dantrel::test::saveScreenshot(*view, QStringLiteral("setup-chips-500")));
}

TEST_F(SetupWorkspaceViewTests, ARequestedSectionIsScrolledToTheTopOnceAndCleared) {
    open({1000, 480});
    const int top = clusterTop(QStringLiteral("speech-engine"));
    // The cluster has to start below the top, or staying at 0 would pass as a scroll.
    ASSERT_GT(top, 0);
    // The bar must be able to reach the cluster. Otherwise the scroll would end at the maximum and
    // the exact comparison below would fail.
    ASSERT_GE(view->scrollArea().verticalScrollBar()->maximum(), top);

    navigation->show(SettingsWindowTab::voiceSetup, SettingsWindowSectionTarget::speechEngine);
    // Nothing happens inside the notification itself.
    EXPECT_EQ(navigation->requestedSectionTarget(), SettingsWindowSectionTarget::speechEngine);
    EXPECT_EQ(scrollValue(), 0);
    QCoreApplication::processEvents();
    // The request is cleared as the scroll starts, not when it ends: the clock has not moved yet.
    EXPECT_EQ(navigation->requestedSectionTarget(), std::nullopt);
    // The standard spring carries the column there.
    clock.advance(60ms);
    EXPECT_GT(scrollValue(), 0);
    EXPECT_LT(scrollValue(), top);
    // Long enough for the spring to settle, so the exact position can be compared.
    clock.advance(3s);
    EXPECT_EQ(scrollValue(), top);
    // Measures the cluster again, so a layout change during the scroll would show up here as an
    // offset from the top.
    EXPECT_EQ(clusterTop(QStringLiteral("speech-engine")) - scrollValue(), 0);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*view, QStringLiteral("setup-speech-engine")));
}

TEST_F(SetupWorkspaceViewTests, AModelRowRequestScrollsToThatRowAndMarksItAlone) {
    // The real model list, after Small's file would not load.
    stub.registry.add(SettingsSectionName::modelSettings,
                      [this](const SettingsSectionContext& context) {
                          return std::make_unique<ModelSettingsView>(
                              context.page.whisperModelManager(),
                              ModelSettingsView::Environment{.clock = &clock});
                      });
    const WhisperModel small = *WhisperModelCatalog::model(QStringLiteral("ggml-small"));
    QDir().mkpath(models.modelsFolder());
    QFile file(models.modelsFolder() + QLatin1Char('/') + small.name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A run of one repeated byte is enough for the file to exist, but it is no model that the
    // engine can load.
    file.write(QByteArray(4096, '\x5a'));
    file.close();
    // Runs once the file is on disk, so that the list it loads can include the model.
    models.manager->loadAvailableModels();
    // The failed load is what marks the model as damaged, which the next line confirms and the
    // row's action state shows later.
    EXPECT_THROW(dantrel::test::runTask(models.manager->loadModel(small)), WhisperError);
    ASSERT_TRUE(models.manager->isDamaged(small));
    open({1000, 480});
    // Leaves the tab that holds the model list, so the request below has to change the tab as well
    // as scroll.
    navigation->show(SettingsWindowTab::general);
    QCoreApplication::processEvents();

    // One call sets three things at once: the tab, the localModels section and the row id. Both
    // requests must be gone once the page has served them.
    navigation->showModelRow(QStringLiteral("ggml-small"));
    EXPECT_EQ(navigation->selectedTab(), SettingsWindowTab::voiceSetup);
    EXPECT_EQ(navigation->requestedSectionTarget(), SettingsWindowSectionTarget::localModels);
    QCoreApplication::processEvents();
    clock.advance(3s);
    EXPECT_EQ(navigation->requestedSectionTarget(), std::nullopt);
    EXPECT_EQ(navigation->requestedModelRowId(), std::nullopt);

    const auto* row = view->page().findChild<ModelRow*>(QStringLiteral("modelRow_ggml-small"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isMarked());
    EXPECT_EQ(row->actionState(), ModelRow::ActionState::damaged);
    // Compares by address, so the mark has to be on the requested row and on no other row of the
    // page.
    for (const ModelRow* other : view->page().findChildren<ModelRow*>()) {
        EXPECT_EQ(other->isMarked(), other == row) << other->objectName().toStdString();
    }
    const QScrollBar& bar = *view->scrollArea().verticalScrollBar();
    const int top = row->mapTo(view->scrollArea().widget(), QPoint()).y();
    // A row near the end cannot reach the top of the viewport. With a maximum of 900, for example,
    // a row at 1000 leaves the bar at 900.
    EXPECT_EQ(scrollValue(), std::clamp(top, bar.minimum(), bar.maximum()));
    // Mapped to the scroll area this time, so the scroll offset counts and the result is where the
    // row appears to the user.
    const int visibleTop = row->mapTo(&view->scrollArea(), QPoint()).y();
    EXPECT_GE(visibleTop, 0);
    EXPECT_LT(visibleTop, view->scrollArea().height());
    EXPECT_TRUE(dantrel::test::saveScreenshot(*view, QStringLiteral("setup-model-row-marked")));
}

TEST_F(SetupWorkspaceViewTests, ARequestFromAnotherTabOpensThatPageAndScrollsThere) {
    defaults->setString(SettingsWindowNavigationModel::lastSelectedSettingsTabKey,
                        QStringLiteral("general"));
    open({1000, 480});
    // One call asks for both another tab and a section. The page must be swapped before the
    // cluster is looked for, because the general page shown so far does not have it.
    navigation->show(SettingsWindowTab::voiceSetup, SettingsWindowSectionTarget::speechEngine);
    QCoreApplication::processEvents();
    clock.advance(3s);
    EXPECT_EQ(view->page().tab(), SettingsWindowTab::voiceSetup);
    EXPECT_EQ(navigation->requestedSectionTarget(), std::nullopt);
    EXPECT_EQ(scrollValue(), clusterTop(QStringLiteral("speech-engine")));
}

TEST_F(SetupWorkspaceViewTests, ARequestThePageCannotAnswerIsStillCleared) {
    defaults->setString(SettingsWindowNavigationModel::lastSelectedSettingsTabKey,
                        QStringLiteral("general"));
    open({1000, 480});
    // The general page has no cluster of this identity. The request is still consumed, or it would
    // stay pending and could scroll some later page unexpectedly.
    navigation->show(SettingsWindowTab::general, SettingsWindowSectionTarget::speechEngine);
    QCoreApplication::processEvents();
    clock.advance(3s);
    EXPECT_EQ(navigation->requestedSectionTarget(), std::nullopt);
    EXPECT_EQ(scrollValue(), 0);
}

TEST_F(SetupWorkspaceViewTests, ARequestDroppedBeforeItsTurnScrollsNothing) {
    open({1000, 480});
    navigation->show(SettingsWindowTab::voiceSetup, SettingsWindowSectionTarget::speechEngine);
    // Before the queued scroll runs, the user picks another tab.
    chip(SettingsWindowTab::advanced).click();
    // Runs the scroll queued for the first request, which now finds no request pending and a
    // different page on screen.
    QCoreApplication::processEvents();
    clock.advance(3s);
    EXPECT_EQ(view->page().tab(), SettingsWindowTab::advanced);
    EXPECT_EQ(navigation->requestedSectionTarget(), std::nullopt);
    EXPECT_EQ(scrollValue(), 0);

    // A new request made after the first was consumed is served in turn.
    navigation->show(SettingsWindowTab::voiceSetup, SettingsWindowSectionTarget::speechEngine);
    QCoreApplication::processEvents();
    clock.advance(3s);
    EXPECT_EQ(navigation->requestedSectionTarget(), std::nullopt);
    EXPECT_EQ(scrollValue(), clusterTop(QStringLiteral("speech-engine")));
}

TEST_F(SetupWorkspaceViewTests, ARequestMadeWhileHiddenIsServedAtTheNextShow) {
    // The second argument keeps the view hidden, so the request arrives before there is anything
    // to scroll.
    open({1000, 480}, false);
    navigation->show(SettingsWindowTab::voiceSetup, SettingsWindowSectionTarget::speechEngine);
    QCoreApplication::processEvents();
    clock.advance(3s);
    // Neither the event loop turn nor the elapsed time may consume the request while the view is
    // hidden, or the user would never see its effect.
    EXPECT_EQ(navigation->requestedSectionTarget(), SettingsWindowSectionTarget::speechEngine);
    EXPECT_EQ(scrollValue(), 0);

    view->show();
    QCoreApplication::processEvents();
    // Showing the view is enough to have the request served, with no new call on the navigation
    // model.
    EXPECT_EQ(navigation->requestedSectionTarget(), std::nullopt);
    clock.advance(3s);
    EXPECT_EQ(scrollValue(), clusterTop(QStringLiteral("speech-engine")));
}

TEST_F(SetupWorkspaceViewTests, ScreenshotsOfEveryPage) {
    open({1000, 760});
    for (const SettingsWindowTab tab : allSettingsWindowTabs) {
        // Passes no section, so each page is captured without a scroll request behind it.
        navigation->show(tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->page().tab(), tab);
        EXPECT_TRUE(
            dantrel::test::saveScreenshot(*view, QStringLiteral("setup-page-") + toRawValue(tab)));
    }
}

// The main window's Setup workspace, and the staged "engines" scene.
TEST_F(SetupWorkspaceViewTests, TheEnginesSceneOpensSetupAtTheSpeechEngine) {
    // The staging variables go to the window through this object and not through the process
    // environment, so other tests do not see them.
    QProcessEnvironment staged;
    staged.insert(QStringLiteral("DANTREL_SCREENSHOT_STAGING"), QStringLiteral("1"));
    staged.insert(QStringLiteral("DANTREL_SCREENSHOT_SCENE"), QStringLiteral("engines"));
    staged.insert(QStringLiteral("DANTREL_SCREENSHOT_WINDOW"), QStringLiteral("1100x560"));
    EXPECT_EQ(MainWindow::stagedEnginesWindowSize(staged), QSize(1100, 560));

    // A different stored tab, so the scene has to select voiceSetup itself and cannot simply
    // restore it.
    defaults->setString(SettingsWindowNavigationModel::lastSelectedSettingsTabKey,
                        QStringLiteral("general"));
    // These models are declared before the window and so are destroyed after it, as the window
    // works on references to them.
    MainWindowNavigationModel mainNavigation(MainWindowTab::home, defaults);
    SettingsWindowNavigationModel setupNavigation(SettingsWindowTab::voiceSetup, defaults);
    WorkspaceShortcutStore shortcuts(defaults, QStringLiteral("workspaceShortcuts"));
    MainWindowWorkspaceFactories workspaces = MainWindowWorkspaceFactories::placeholders();
    // The workspace gets the machine's clock, so its spring runs in real time. The manual clock
    // goes only to the main window, and advancing it does not move this scroll.
    workspaces.setup = MainWindowWorkspaceFactories::setupWorkspace(pageEnvironment(),
                                                                    setupNavigation, machineClock_);
    MainWindow window(
        MainWindowView::Environment{mainNavigation, setupNavigation, shortcuts, clock, workspaces},
        nullptr, staged);
    window.show();
    // Showing and sizing a window can take several event loop turns, so the size is waited for
    // rather than read at once.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return window.isVisible() && window.size() == QSize(1100, 560); }));
    clock.advance(2s);
    QCoreApplication::processEvents();

    // The cast gives null when the window shows some other workspace, so this also checks that the
    // scene opened Setup.
    auto* setup = qobject_cast<SetupWorkspaceView*>(window.view().detailView().workspace());
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->page().tab(), SettingsWindowTab::voiceSetup);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return !setupNavigation.requestedSectionTarget().has_value(); }));
    clock.advance(3s);
    // The spring settles with the engine cluster at the top of the column.
    const auto* engines =
        SettingsFeatureCluster::find(setup->page(), QStringLiteral("speech-engine"));
    ASSERT_NE(engines, nullptr);
    const QScrollBar& bar = *setup->scrollArea().verticalScrollBar();
    // Polls because the spring needs real time. The cluster's position is read anew each time,
    // since layout may still move it, and top > 0 rejects a state where it has not been placed
    // yet.
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([&] {
        const int top = engines->mapTo(setup->scrollArea().widget(), QPoint()).y();
        return top > 0 && bar.value() == std::clamp(top, bar.minimum(), bar.maximum());
    })) << "value "
        << bar.value();
    EXPECT_EQ(setup->scrollArea().horizontalScrollBar()->maximum(), 0)
        << "the column fits beside the vertical scroll bar";
    EXPECT_TRUE(dantrel::test::saveScreenshot(window, QStringLiteral("setup-engines-scene")));
}

} // namespace
} // namespace velmora
