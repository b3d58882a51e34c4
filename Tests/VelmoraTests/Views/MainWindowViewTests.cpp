/*
 * Opens the main window over temporary preferences, drives it by sidebar clicks, navigation calls,
 * workspace closures and real key presses, and reads back the shown tab, title, opacity, palette,
 * focus and size. open() builds both navigation models and then the window on top of them, so a
 * test writes its stored tab and swaps its workspace factories before calling it. Fades run on a
 * clock the test moves by hand, while visibility, activation, focus and resizing are waited for in
 * the event loop. The tests that need a window manager end early when runsOnPrivateDisplay()
 * answers false.
 */
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/KeyboardShortcutCommandAction.h"
#include "Velmora/Views/MainWindow.h"
#include "Velmora/Views/MainWindowDetailView.h"
#include "Velmora/Views/MainWindowSidebar.h"
#include "Velmora/Views/MainWindowView.h"
#include "Velmora/Views/WorkspacePlaceholderView.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowNavigationModel.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowNavigationModel.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutStore.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "Views/RootViewServices.h"
#include "XdotoolKeys.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsEffect>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using dantrel::test::saveScreenshot;

// A main window over preferences in a temporary folder, with placeholder
// workspaces that count how often each tab's workspace is built and keep
// the navigation closures they were given.
class MainWindowViewTests : public testing::Test {
protected:
    // The placeholder factories are wrapped one by one, so a build through any of these five
    // raises builds[tab] and overwrites lastEnvironment. Assigning a factory later in a test
    // replaces the wrapper too, and that tab is then neither counted nor recorded.
    MainWindowViewTests() {
        defaults = std::make_shared<UserDefaultsStore>(folder.filePath("preferences.json"));
        workspaces = MainWindowWorkspaceFactories::placeholders();
        countBuilds(workspaces.home, MainWindowTab::home);
        countBuilds(workspaces.meetings, MainWindowTab::meetings);
        countBuilds(workspaces.history, MainWindowTab::history);
        countBuilds(workspaces.audioSources, MainWindowTab::audioSources);
        countBuilds(workspaces.setup, MainWindowTab::setup);
    }

    // The default environment is an empty one, not the system's, so variables set in the shell
    // that runs the tests are not handed to the window. The returned reference is good until the
    // next open(), which destroys that window.
    MainWindow& open(const QProcessEnvironment& process = QProcessEnvironment()) {
        // The old window goes first because it was built on the two models that the next
        // statements replace. A test that calls open() in a loop would otherwise leave a living
        // window over destroyed models.
        window.reset();
        navigation = std::make_unique<MainWindowNavigationModel>(MainWindowTab::home, defaults);
        setupNavigation = std::make_unique<SettingsWindowNavigationModel>(
            SettingsWindowTab::voiceSetup, defaults);
        window = std::make_unique<MainWindow>(
            MainWindowView::Environment{*navigation, *setupNavigation, store, clock, workspaces},
            nullptr, process);
        return *window;
    }

    MainWindowView& view() const { return window->view(); }
    MainWindowTab shownTab() const { return view().detailView().tab().value(); }
    // Gives an empty string when the workspace is not a placeholder, since the cast then yields
    // null. That is the case for the program's own Audio Devices workspace.
    QString shownTitle() const {
        auto* placeholder =
            qobject_cast<WorkspacePlaceholderView*>(view().detailView().workspace());
        return placeholder != nullptr ? placeholder->title() : QString();
    }

    // Sends a press and a release straight to the list's viewport, which is where an item view
    // receives its mouse events. sendEvent() delivers at once, so the caller can check the result
    // on the next line without an event loop. The ASSERT leaves only this helper when the tab has
    // no row; the calling test goes on.
    void clickRow(MainWindowTab tab) const {
        QListWidget& list = view().sidebar().list();
        QListWidgetItem* item = view().sidebar().item(tab);
        ASSERT_NE(item, nullptr);
        // visualItemRect() answers in viewport coordinates, so its centre can be used as the local
        // position unchanged and needs mapping only for the global one.
        const QPointF at = list.visualItemRect(item).center();
        const QPointF global = list.viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &press);
        // The left button is the one that changed, but it is no longer held, hence NoButton as the
        // state of the buttons.
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &release);
    }

    // Two seconds lie well past the end of a fade; the tests below still find one under way after
    // 60 ms.
    void finishFade() { clock.advance(2s); }

    // Declared ahead of the store, whose initializer below asks it for a path: members are built
    // in this order. They are destroyed in reverse, so the folder is removed only after the
    // window, the models and the stores are gone.
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults;
    // Shortcuts live in a file of their own beside the preferences, so a test can save a chord
    // without touching the stored tab.
    WorkspaceShortcutStore store{
        std::make_shared<UserDefaultsStore>(folder.filePath("shortcuts.json")),
        QStringLiteral("workspaceShortcuts")};
    // Lets a test stop a fade at a chosen moment, such as 0 ms or 60 ms, and read an opacity that
    // does not depend on the speed of the machine.
    dantrel::test::ManualClock clock;
    // The program's own services, for a test that opens the real workspaces.
    std::optional<test::RootViewServices> root;
    MainWindowWorkspaceFactories workspaces;
    // Looking up a tab that was never built adds it with a count of 0, so a test may compare any
    // tab's count directly.
    std::map<MainWindowTab, int> builds;
    // Holds what the most recent counted build received. It changes with each such build, so after
    // a navigation it belongs to the new workspace, not to the one that was shown before.
    NavigationEnvironment lastEnvironment;
    std::unique_ptr<MainWindowNavigationModel> navigation;
    std::unique_ptr<SettingsWindowNavigationModel> setupNavigation;
    // Declared last so that it is destroyed first, while the models, the clock, the shortcut store
    // and the services it was built with still exist.
    std::unique_ptr<MainWindow> window;

private:
    void countBuilds(MainWindowWorkspaceFactories::Factory& factory, MainWindowTab tab) {
        // The capture copies the present factory before the assignment replaces it. Calling the
        // member itself from inside the lambda would make it call itself without end. The lambda
        // also holds the fixture's address, so it must not be run after the fixture is gone.
        factory = [this, tab, inner = factory](const NavigationEnvironment& environment) {
            ++builds[tab];
            lastEnvironment = environment;
            return inner(environment);
        };
    }
};

// Each stored value is written before open(), because the model that reads it is created there.
// Two older-looking names still lead somewhere, "files" to history and "general" to setup. The
// match is exact in case, so "Meetings" falls back to home, as do text that is no tab name and an
// empty value.
TEST_F(MainWindowViewTests, OpensOnTheLastWorkspaceOrOnDictation) {
    const std::pair<QString, MainWindowTab> launches[] = {
        {"meetings", MainWindowTab::meetings},
        {"audioSources", MainWindowTab::audioSources},
        {"files", MainWindowTab::history},
        {"general", MainWindowTab::setup},
        {"Meetings", MainWindowTab::home},
        {"{\"tab\": 3}", MainWindowTab::home},
        {"", MainWindowTab::home},
    };
    for (const auto& [stored, tab] : launches) {
        SCOPED_TRACE(stored.toStdString());
        defaults->setString(MainWindowNavigationModel::lastSelectedTabKey, stored);
        open();
        EXPECT_EQ(shownTab(), tab);
        // The detail side and the sidebar are asked separately, so a window that shows one tab and
        // highlights another fails here.
        EXPECT_EQ(view().sidebar().selectedTab(), tab);
    }
}

TEST_F(MainWindowViewTests, TheSidebarListsTheWorkspacesInThreeSections) {
    open().show();
    QListWidget& list = view().sidebar().list();
    QStringList shown;
    for (int row = 0; row < list.count(); ++row) {
        const QListWidgetItem* item = list.item(row);
        // A section heading is a list item that cannot be selected. Brackets mark it in the
        // result, so one comparison covers the order, the titles and which entries are headings.
        shown.append((item->flags() & Qt::ItemIsSelectable) ? item->text()
                                                            : "[" + item->text() + "]");
    }
    EXPECT_EQ(shown, (QStringList{"[Capture]", "Dictation", "Audio Devices", "[Library]",
                                  "Transcripts", "Meetings", "[Setup]", "Setup"}));
    // Goes through the same table the sidebar publishes: each symbol must exist in the icon set,
    // and each item must offer its title to assistive tools.
    for (const MainWindowSidebar::Row& row : MainWindowSidebar::rows()) {
        EXPECT_TRUE(SymbolIcon::contains(row.symbol)) << row.symbol.toStdString();
        EXPECT_EQ(view().sidebar().item(row.tab)->data(Qt::AccessibleTextRole), row.title);
    }
    // This tab has no row of its own. Navigating to it shows the history workspace, so a caller of
    // item() must be ready for null.
    EXPECT_EQ(view().sidebar().item(MainWindowTab::files), nullptr);
}

TEST_F(MainWindowViewTests, EachSidebarChoiceBuildsANewWorkspace) {
    open().show();
    ASSERT_TRUE(runEventLoopUntil([&] { return window->isVisible(); }));
    EXPECT_EQ(shownTitle(), "Dictation");
    // A QPointer turns null when its widget is deleted, which lets the test see that the old
    // workspace is destroyed, not merely hidden.
    const QPointer<QWidget> dictation = view().detailView().workspace();

    clickRow(MainWindowTab::history);
    EXPECT_EQ(navigation->selectedTab(), MainWindowTab::history);
    EXPECT_EQ(shownTitle(), "Transcripts");
    // No events are processed between the click and this check, so the old workspace has to be
    // gone by the time the click returns.
    EXPECT_TRUE(dictation.isNull());
    EXPECT_EQ(defaults->string(MainWindowNavigationModel::lastSelectedTabKey), "history");

    clickRow(MainWindowTab::home);
    // One build came from opening the window and one from coming back. Workspaces are not kept for
    // reuse, so any state they should retain has to live outside them.
    EXPECT_EQ(builds[MainWindowTab::home], 2);
    EXPECT_EQ(shownTitle(), "Dictation");

    // Setup opens on its primary page, whatever page it showed last.
    setupNavigation->show(SettingsWindowTab::shortcuts);
    clickRow(MainWindowTab::setup);
    EXPECT_EQ(shownTab(), MainWindowTab::setup);
    EXPECT_EQ(setupNavigation->selectedTab(), SettingsWindowTab::voiceSetup);

    // A click beside the rows clears the list's selection: the workspace and
    // its highlight stay.
    const QPointer<QWidget> setup = view().detailView().workspace();
    view().sidebar().list().clearSelection();
    EXPECT_EQ(shownTab(), MainWindowTab::setup);
    EXPECT_EQ(view().sidebar().selectedTab(), MainWindowTab::setup);
    EXPECT_EQ(setup.data(), view().detailView().workspace());
    // Still the single build from the click above, so restoring the highlight did not go through
    // another change of workspace.
    EXPECT_EQ(builds[MainWindowTab::setup], 1);
}

// Follows the opacity from 0 through a value in between to 1 on the hand-moved clock. The value at
// 60 ms is only bounded, so the exact shape of the curve is not pinned down here.
TEST_F(MainWindowViewTests, ANewWorkspaceFadesInAlongTheQuickCurve) {
    open().show();
    finishFade();
    EXPECT_EQ(view().detailView().workspaceOpacity(), 1.0);
    // After the fade the effect is removed altogether, not left in place at full opacity. A widget
    // with a graphics effect is drawn through an extra buffer, which a finished workspace has no
    // need of.
    EXPECT_EQ(view().detailView().workspace()->graphicsEffect(), nullptr);

    navigation->show(MainWindowTab::meetings);
    EXPECT_EQ(shownTitle(), "Meetings");
    // The new workspace is already in place, as its title shows, but nothing of it is visible
    // until the clock moves.
    EXPECT_EQ(view().detailView().workspaceOpacity(), 0.0);
    clock.advance(60ms);
    const double midway = view().detailView().workspaceOpacity();
    EXPECT_GT(midway, 0.0);
    EXPECT_LT(midway, 1.0);
    finishFade();
    EXPECT_EQ(view().detailView().workspaceOpacity(), 1.0);
    EXPECT_EQ(view().detailView().workspace()->graphicsEffect(), nullptr);

    // A change in the middle of a fade starts the next workspace's own.
    navigation->show(MainWindowTab::history);
    clock.advance(60ms);
    navigation->show(MainWindowTab::setup);
    // The fade restarts from 0. Neither the 60 ms already spent nor the opacity reached by the
    // history workspace is carried over.
    EXPECT_EQ(view().detailView().workspaceOpacity(), 0.0);
    finishFade();
    EXPECT_EQ(view().detailView().workspaceOpacity(), 1.0);
}

// Uses the closures in two ways, as found from a widget inside the window and as handed to the
// factory, and expects both to move the same two navigation models.
TEST_F(MainWindowViewTests, WorkspacesNavigateThroughTheirEnvironment) {
    open().show();
    navigation->show(MainWindowTab::meetings);
    QWidget* meetings = view().detailView().workspace();
    // What the factory was given is what the workspace finds above it.
    const NavigationEnvironment found = NavigationEnvironment::of(*meetings);

    // This call replaces the meetings workspace that the environment was looked up from. The copy
    // in found is used again further down, after that widget is gone. The files tab comes out as
    // history, in the sidebar as well.
    found.navigateToMainTab(MainWindowTab::files);
    EXPECT_EQ(shownTitle(), "Transcripts");
    EXPECT_EQ(view().sidebar().selectedTab(), MainWindowTab::history);

    // The audio page has a main workspace of its own, so asking for it leads to Audio Devices
    // instead of Setup. The setup model records the page all the same.
    lastEnvironment.showSettingsTab(SettingsWindowTab::audio);
    EXPECT_EQ(shownTab(), MainWindowTab::audioSources);
    EXPECT_EQ(setupNavigation->selectedTab(), SettingsWindowTab::audio);

    lastEnvironment.showSettingsTab(SettingsWindowTab::shortcuts);
    EXPECT_EQ(shownTab(), MainWindowTab::setup);
    EXPECT_EQ(setupNavigation->selectedTab(), SettingsWindowTab::shortcuts);

    // Going to Setup as a main tab resets its page, here from shortcuts to voiceSetup, whereas
    // showSettingsTab() above chose the page itself.
    lastEnvironment.navigateToMainTab(MainWindowTab::setup);
    EXPECT_EQ(setupNavigation->selectedTab(), SettingsWindowTab::voiceSetup);

    // A failure's recovery button: its section, its page, or a workspace.
    navigation->show(MainWindowTab::history);
    // The four values are the title, the settings page, an optional section and an optional main
    // tab. With a section and no main tab, Setup opens on the page and the section is passed on as
    // a request.
    found.open({QStringLiteral("Open Speech Engine"), SettingsWindowTab::voiceSetup,
                SettingsWindowSectionTarget::speechEngine, std::nullopt});
    EXPECT_EQ(shownTab(), MainWindowTab::setup);
    EXPECT_EQ(setupNavigation->selectedTab(), SettingsWindowTab::voiceSetup);
    EXPECT_EQ(setupNavigation->requestedSectionTarget(), SettingsWindowSectionTarget::speechEngine);
    found.open(
        {QStringLiteral("Open Account"), SettingsWindowTab::advanced, std::nullopt, std::nullopt});
    EXPECT_EQ(setupNavigation->selectedTab(), SettingsWindowTab::advanced);
    // Opening without a section clears the earlier request for speechEngine. If it stayed, the
    // advanced page would open with a target that belongs to another page.
    EXPECT_EQ(setupNavigation->requestedSectionTarget(), std::nullopt);
    found.open({QStringLiteral("Open Transcripts"), SettingsWindowTab::voiceSetup, std::nullopt,
                MainWindowTab::history});
    EXPECT_EQ(shownTab(), MainWindowTab::history);
    // When a main tab is given it wins over the page: voiceSetup was passed, but Setup stays on
    // advanced, where the previous call left it.
    EXPECT_EQ(setupNavigation->selectedTab(), SettingsWindowTab::advanced);
}

TEST_F(MainWindowViewTests, TheWindowIsDarkInALightDesktop) {
    // The palette belongs to the whole application, so the present one is kept to be put back at
    // the end.
    const QPalette desktop = QApplication::palette();
    QPalette light = desktop;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    QApplication::setPalette(light);
    open().show();
    EXPECT_EQ(view().palette().color(QPalette::Window), VLColor::backgroundDark());
    EXPECT_EQ(view().detailView().palette().color(QPalette::Window), VLColor::backgroundDark());
    EXPECT_EQ(view().palette().color(QPalette::Highlight), VLColor::primary());
    // Only rules out the desktop's white; the exact shade of the list is left open.
    EXPECT_NE(view().sidebar().list().palette().color(QPalette::Base), QColor(Qt::white));
    // The checks above are EXPECTs, which do not leave the function, so this is reached even when
    // one fails and later tests do not inherit the light palette.
    QApplication::setPalette(desktop);
}

// The staged size needs staging set to "1" and the scene set to "home". Each copy below changes
// one variable of the same base, which shows what that variable decides.
TEST_F(MainWindowViewTests, AStagedHomeRunOpensOnDictationAtTheStagedSize) {
    QProcessEnvironment staged;
    staged.insert("DANTREL_SCREENSHOT_STAGING", "1");
    staged.insert("DANTREL_SCREENSHOT_SCENE", "home");
    staged.insert("DANTREL_SCREENSHOT_WINDOW", "1280x820");
    EXPECT_EQ(MainWindow::stagedHomeWindowSize(staged), QSize(1280, 820));
    QProcessEnvironment otherScene = staged;
    // insert() replaces the value already stored under that name.
    otherScene.insert("DANTREL_SCREENSHOT_SCENE", "library");
    EXPECT_EQ(MainWindow::stagedHomeWindowSize(otherScene), std::nullopt);
    QProcessEnvironment off = staged;
    off.insert("DANTREL_SCREENSHOT_STAGING", "0");
    EXPECT_EQ(MainWindow::stagedHomeWindowSize(off), std::nullopt);
    QProcessEnvironment defaultSize = staged;
    defaultSize.remove("DANTREL_SCREENSHOT_WINDOW");
    // A missing size does not switch staging off; it gives 1440 by 900.
    EXPECT_EQ(MainWindow::stagedHomeWindowSize(defaultSize), QSize(1440, 900));

    // The stored tab would open Meetings in an ordinary run, so landing on home shows that the
    // scene takes precedence over it.
    defaults->setString(MainWindowNavigationModel::lastSelectedTabKey, "meetings");
    open(staged).show();
    EXPECT_EQ(shownTab(), MainWindowTab::home);
    EXPECT_EQ(window->size(), QSize(1280, 820));
}

// The scene again overrides the stored Meetings tab, this time with history.
// stagedHomeWindowSize() answers nothing for this scene, as the test before checks, so the size is
// checked on the window itself.
TEST_F(MainWindowViewTests, AStagedLibraryRunOpensOnTranscripts) {
    QProcessEnvironment staged;
    staged.insert("DANTREL_SCREENSHOT_STAGING", "1");
    staged.insert("DANTREL_SCREENSHOT_SCENE", "library");
    staged.insert("DANTREL_SCREENSHOT_WINDOW", "1100x750");
    defaults->setString(MainWindowNavigationModel::lastSelectedTabKey, "meetings");
    open(staged).show();
    EXPECT_EQ(shownTab(), MainWindowTab::history);
    EXPECT_EQ(window->size(), QSize(1100, 750));
}

TEST_F(MainWindowViewTests, ScreenshotsOfEveryWorkspace) {
    const test::DesignSystemScope design;
    // Created only for this test. The member is declared ahead of the window, so the services
    // outlive the workspace that uses them.
    root.emplace();
    // Only Audio Devices is the program's own workspace; the other tabs keep their placeholders.
    // It has to be swapped in before open().
    workspaces.audioSources =
        MainWindowWorkspaceFactories::standard(nullptr, root->workspaceServices()).audioSources;
    open().resize(1100, 720);
    window->show();
    ASSERT_TRUE(runEventLoopUntil([&] { return window->isVisible(); }));
    for (const MainWindowSidebar::Row& row : MainWindowSidebar::rows()) {
        navigation->show(row.tab);
        // Without this the picture would be taken at the start of the fade, with the new workspace
        // still transparent.
        finishFade();
        // Lets the layout and paint events that the change posted run before the window is
        // captured.
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*window, "MainWindowView-" + toRawValue(row.tab)));
    }
    // Halfway into a fade.
    navigation->show(MainWindowTab::meetings);
    clock.advance(100ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(saveScreenshot(*window, "MainWindowView-fading"));
}

// Key presses, window sizes and focus need a window manager and a display of
// the test's own.
TEST_F(MainWindowViewTests, CtrlDigitsJumpBetweenWorkspacesAndFollowTheStore) {
    // On false the body is skipped here and the test returns without a failure of its own.
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    // Meetings brings a command of its own, which leaves with it.
    int meetingsCommandRuns = 0;
    workspaces.meetings = [&meetingsCommandRuns](const NavigationEnvironment&) {
        auto workspace = std::make_unique<WorkspacePlaceholderView>("Meetings", "person.2.wave.2");
        // A plain widget does not accept the focus. The strong policy lets the setFocus() further
        // down succeed, which the Ctrl+K part depends on.
        workspace->setFocusPolicy(Qt::StrongFocus);
        auto* command = new KeyboardShortcutCommandAction(
            [] { return QKeySequence(Qt::CTRL | Qt::Key_K); },
            [&meetingsCommandRuns] { ++meetingsCommandRuns; }, workspace.get());
        // The action is owned by the workspace and registered on it, so its chord is available
        // through this widget and the action is deleted together with it.
        workspace->addAction(command);
        return workspace;
    };
    open().show();
    window->activateWindow();
    // Key presses go to whichever window is active, so nothing may be pressed before this one is.
    ASSERT_TRUE(runEventLoopUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(runEventLoopUntil([&] { return view().sidebar().list().hasFocus(); }));

    // The window opens on home, so Ctrl+1 comes last: in this order each press has to change the
    // workspace, and none can pass because its tab was already shown.
    const std::pair<const char*, MainWindowTab> jumps[] = {
        {"ctrl+3", MainWindowTab::history},  {"ctrl+5", MainWindowTab::audioSources},
        {"ctrl+2", MainWindowTab::meetings}, {"ctrl+4", MainWindowTab::setup},
        {"ctrl+1", MainWindowTab::home},
    };
    for (const auto& [keys, tab] : jumps) {
        SCOPED_TRACE(keys);
        // Moves Setup off its primary page before each press, so that the last check can tell a
        // command that resets the page from one that leaves it alone.
        setupNavigation->show(SettingsWindowTab::advanced);
        ASSERT_TRUE(test::pressKeys({keys}));
        // The tab is captured by an initializer because C++17 does not let a lambda capture a
        // structured binding through a plain &.
        ASSERT_TRUE(runEventLoopUntil([&, tab = tab] { return shownTab() == tab; }));
        EXPECT_EQ(view().sidebar().selectedTab(), tab);
        // Only the Setup command returns Setup to its primary page.
        EXPECT_EQ(setupNavigation->selectedTab(), tab == MainWindowTab::setup
                                                      ? SettingsWindowTab::voiceSetup
                                                      : SettingsWindowTab::advanced);
    }

    // A chord saved while the window is open replaces Ctrl+2 at once.
    store.setShortcut(ModeShortcut{46, 0x40000 | 0x20000, QStringLiteral("⌃⇧ M")},
                      WorkspaceShortcutAction::meetings);
    const int meetingsBuilt = builds[MainWindowTab::meetings];
    ASSERT_TRUE(test::pressKeys({"ctrl+2", "ctrl+3"}));
    ASSERT_TRUE(runEventLoopUntil([&] { return shownTab() == MainWindowTab::history; }));
    EXPECT_EQ(builds[MainWindowTab::meetings], meetingsBuilt);
    ASSERT_TRUE(test::pressKeys({"ctrl+shift+m"}));
    ASSERT_TRUE(runEventLoopUntil([&] { return shownTab() == MainWindowTab::meetings; }));

    // The workspace's own chord answers while the focus is in it, and goes
    // with it.
    view().detailView().workspace()->setFocus();
    ASSERT_TRUE(runEventLoopUntil([&] { return view().detailView().workspace()->hasFocus(); }));
    ASSERT_TRUE(test::pressKeys({"ctrl+k"}));
    ASSERT_TRUE(runEventLoopUntil([&] { return meetingsCommandRuns == 1; }));
    ASSERT_TRUE(test::pressKeys({"ctrl+3"}));
    ASSERT_TRUE(runEventLoopUntil([&] { return shownTab() == MainWindowTab::history; }));
    // The focus left with the workspace and went back to the sidebar, so
    // the workspace commands keep answering.
    EXPECT_TRUE(
        runEventLoopUntil([&] { return QApplication::focusWidget() == &view().sidebar().list(); }));
    // Ctrl+1 follows as a marker. Keys arrive in order, so once home is shown the Ctrl+K before it
    // has been dealt with, and a count still at 1 means that nothing answered it.
    ASSERT_TRUE(test::pressKeys({"ctrl+k", "ctrl+1"}));
    ASSERT_TRUE(runEventLoopUntil([&] { return shownTab() == MainWindowTab::home; }));
    EXPECT_EQ(meetingsCommandRuns, 1);
}

// A workspace that takes the focus and lives in one slot of memory, so the
// next one is built exactly where the last one was freed, as the allocator
// often does anyway.
class SlotWorkspace final : public WorkspacePlaceholderView {
public:
    explicit SlotWorkspace(const QString& title) : WorkspacePlaceholderView(title, "folder") {
        setFocusPolicy(Qt::StrongFocus);
    }

    // Falls back to the heap when the slot is in use or the object is larger than 256 bytes. The
    // test then stops at its address check instead of passing without having reused the memory.
    static void* operator new(std::size_t size) {
        if (slotTaken || size > sizeof(slot)) {
            return ::operator new(size);
        }
        slotTaken = true;
        return slot;
    }
    // Compares addresses because objects from the heap fallback come through here too. The
    // destructor is virtual, so this function is chosen even when the workspace is deleted through
    // a base class pointer.
    static void operator delete(void* memory) {
        if (memory == slot) {
            slotTaken = false;
            return;
        }
        ::operator delete(memory);
    }

private:
    // Aligned for any ordinary type, since the object is constructed directly in these bytes.
    alignas(std::max_align_t) static inline std::byte slot[256];
    static inline bool slotTaken = false;
};

TEST_F(MainWindowViewTests, TheFocusGoesBackToTheSidebarWhenTheNextWorkspaceTakesTheOldOnesMemory) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    // Serves only as an address to compare. The widget behind it is already destroyed when it is
    // read again, so it must not be dereferenced.
    QWidget* firstMeetings = nullptr;
    workspaces.meetings = [&firstMeetings](const NavigationEnvironment&) {
        auto workspace = std::make_unique<SlotWorkspace>("Meetings");
        if (firstMeetings == nullptr) {
            firstMeetings = workspace.get();
        }
        return workspace;
    };
    workspaces.history = [](const NavigationEnvironment&) {
        return std::make_unique<SlotWorkspace>("Transcripts");
    };
    open().show();
    window->activateWindow();
    ASSERT_TRUE(runEventLoopUntil([&] { return window->isActiveWindow(); }));
    navigation->show(MainWindowTab::meetings);
    view().detailView().workspace()->setFocus();
    ASSERT_TRUE(runEventLoopUntil([&] { return view().detailView().workspace()->hasFocus(); }));

    navigation->show(MainWindowTab::history);
    // The history workspace now stands at the address of the destroyed meetings one. Code that
    // compared only pointers would take the two for the same widget and miss that the focus owner
    // is gone.
    ASSERT_EQ(view().detailView().workspace(), firstMeetings) << "the slot was not reused";
    // Checked without waiting: the focus has to be back in the sidebar by the time show() returns.
    EXPECT_EQ(QApplication::focusWidget(), &view().sidebar().list());
}

TEST_F(MainWindowViewTests, TheWindowAndItsSidebarKeepTheirMinimumSizes) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    open().show();
    ASSERT_TRUE(runEventLoopUntil([&] { return window->isVisible(); }));
    window->resize(500, 300);
    // Waits for the size to move off 960 × 640 and not for 500 × 300, which lies below the floor
    // and is not expected to be reached.
    ASSERT_TRUE(runEventLoopUntil([&] { return window->size() != QSize(960, 640); }));
    // The content's own floor; the program's window around it holds it to
    // 800 × 560 where the screen has room (AppWindowCoordinator).
    EXPECT_GE(window->width(), MainWindowView::leastContentSize.width());
    EXPECT_GE(window->height(), MainWindowView::leastContentSize.height());

    QSplitter& splitter = view().splitter();
    EXPECT_EQ(splitter.objectName(), "flat-sidebar-v2");
    // The divider cannot narrow the sidebar below its minimum width.
    splitter.setSizes({50, 1000});
    EXPECT_GE(view().sidebar().width(), MainWindowSidebar::minimumWidth);

    window->resize(1300, 800);
    ASSERT_TRUE(runEventLoopUntil([&] { return window->size() == QSize(1300, 800); }));
    EXPECT_GE(view().sidebar().width(), MainWindowSidebar::minimumWidth);
    // At 1300 wide the detail side must exceed 900, so the sidebar and the divider together take
    // less than 400 and the added width goes to the workspace.
    EXPECT_GT(view().detailView().width(), 1300 - 400);
}

} // namespace
} // namespace velmora
