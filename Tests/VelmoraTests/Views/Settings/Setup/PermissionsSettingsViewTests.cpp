/*
 * Tests the Permissions settings page: install stability, the permission rows, live meetings, and
 * how text is pasted into other apps. The fixture sets up a permissions manager over a scripted
 * system, so a test changes what the system answers and then checks that the page follows. Reveals
 * go to a fake file manager on the session bus, and one test swaps in the real Linux system
 * against a private X server. Since make() hands the page a plain pointer to the manager, a test
 * that replaces the manager does so before building the page.
 */
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/PrivateXServer.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/General/RunningNotesPathLabel.h"
#include "Velmora/Views/Settings/PermissionRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/Setup/PermissionsSettingsView.h"
#include "VelmoraCore/Meetings/Presentation/MeetingAvailability.h"
#include "VelmoraCore/Permissions/LinuxPermissionSystem.h"
#include "VelmoraCore/Permissions/PermissionRowCopy.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Platform/Desktop/LinuxDesktopAccess.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCoreTests/Permissions/ScriptedPermissionSystem.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "Views/FakeFileManager.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Copies of the program laid out in a temporary folder: a build, and an
// installed copy under an install prefix the context is told to prefer.
class PermissionsSettingsViewTest : public testing::Test {
protected:
    // The scripted answer is set before the manager is built, so the manager cannot have seen
    // another one. The members used here are ready by then, because their initializers run before
    // this body.
    PermissionsSettingsViewTest() {
        system->microphone = MicrophoneAuthorization::notDetermined;
        permissions = std::make_unique<PermissionsManager>(defaults, buildCopy(), system, clock);
        // Opening for writing creates an empty file but not its folder, hence mkpath() first.
        // Empty files are enough, since the tests only need the paths to exist.
        for (const QString& file : {buildPath(), installedPath()}) {
            QDir().mkpath(QFileInfo(file).path());
            QFile program(file);
            program.open(QIODevice::WriteOnly);
        }
    }

    QString buildPath() const { return folder.filePath(QStringLiteral("build/dantrel")); }
    QString installedPath() const { return folder.filePath(QStringLiteral("opt/dantrel/dantrel")); }

    // An ad hoc signature is what makes this copy count as unstable. The installed path is set to
    // one inside the temporary folder, so a copy installed on the test machine plays no part.
    AppInstallContext buildCopy() const {
        AppInstallContext context(buildPath(), QDir::homePath(), CodeSignatureStability::adHoc());
        context.applicationsBundlePath = installedPath();
        return context;
    }

    // The two functions are empty by default, and a page without them has no row about pasting
    // into other apps.
    std::unique_ptr<PermissionsSettingsView>
    make(AppInstallContext context, AppDistributionChannel channel = AppDistributionChannel::direct,
         std::function<PasteIntoOtherApps::Status()> pasteIntoOtherApps = {},
         std::function<void()> allowAskingToTypeAgain = {}) {
        // The folder opener is `true`, a command that does nothing and succeeds, so no real file
        // manager window opens during a test.
        auto view = std::make_unique<PermissionsSettingsView>(PermissionsSettingsView::Environment{
            .permissions = permissions.get(),
            .installContext = std::move(context),
            .channel = channel,
            .desktop = test::fileManagerDesktop({.bus = QDBusConnection::sessionBus(),
                                                 .service = fileManager.serviceName(),
                                                 .folderOpener = QStringLiteral("true")}),
            .clock = &clock,
            .pasteIntoOtherApps = std::move(pasteIntoOtherApps),
            .allowAskingToTypeAgain = std::move(allowAskingToTypeAgain),
        });
        view->resize(680, view->sizeHint().height());
        view->show();
        QCoreApplication::processEvents();
        return view;
    }

    template <typename T = QWidget>
    static T* part(const QWidget& view, const char* name) {
        // Gives null when no such child exists, and the tests rely on that to check that a button
        // or row is absent.
        return view.findChild<T*>(QString::fromLatin1(name));
    }

    static bool save(QWidget& view, const QString& name) {
        // Texts and rows changed by the test reach the size hint only once the queued layout
        // requests are delivered, so this comes before the resize.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view.resize(680, view.sizeHint().height());
        return dantrel::test::saveScreenshot(view, name);
    }

    const test::DesignSystemScope design;
    QTemporaryDir folder;
    // Lives in `folder`, so what one test stores is not seen by the next. The manager is declared
    // after the defaults, the clock and the system it was given, and so is destroyed before them.
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
    dantrel::test::ManualClock clock;
    std::shared_ptr<test::ScriptedPermissionSystem> system =
        std::make_shared<test::ScriptedPermissionSystem>();
    std::unique_ptr<PermissionsManager> permissions;
    test::FakeFileManager fileManager;
};

// Only a signature a caller gives can still make a copy unstable; the running
// copy is then the one to reveal, there is no other stable install to point to.
TEST_F(PermissionsSettingsViewTest, AnUnstableCopyShowsTheWarningAndRevealsItself) {
    // Without its name on the bus the fake cannot receive the reveal, and the wait at the end
    // would fail for a reason that has nothing to do with the page.
    ASSERT_TRUE(fileManager.isRegistered());
    const auto view = make(buildCopy());
    const QLabel* symbol = part<QLabel>(*view, "permissionStabilitySymbol");
    EXPECT_EQ(symbol->property("symbol").toString(),
              QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(symbol->property("tint").value<QColor>(), VLColor::warning());
    EXPECT_EQ(part<QLabel>(*view, "permissionStabilityTitle")->text(),
              view->installContext().permissionStabilityTitle());
    EXPECT_EQ(part(*view, "permissionStabilityRow")->toolTip(),
              PermissionsSettingsView::stabilityHelp);

    // Collected in the order of the page's child widgets, so the comparison checks the order of
    // the sections as well as their titles.
    QStringList titles;
    for (const SSection* section : view->findChildren<SSection*>()) {
        titles << section->title();
    }
    EXPECT_EQ(titles, (QStringList{"Permission Stability", "Permissions", "Live Meetings",
                                   "Actions", "Install Path"}));

    auto* path = part<RunningNotesPathLabel>(*view, "activeBundlePath");
    // path() is the full path, whereas the label's text may be shortened to fit.
    EXPECT_EQ(path->path(), buildPath());
    EXPECT_TRUE(path->textInteractionFlags() & Qt::TextSelectableByMouse);
    auto* active = part<QPushButton>(*view, "revealActiveAppButton");
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(part<QPushButton>(*view, "revealStableInstallButton"), nullptr);
    EXPECT_EQ(active->text(), QStringLiteral("Reveal Active App in File Manager"));
    EXPECT_TRUE(save(*view, QStringLiteral("PermissionsSettingsBuild")));

    active->click();
    // The reveal travels over the bus, so it arrives some time after the click. Each entry of
    // shownItems() is one request with its list of URLs.
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([this] { return fileManager.shownItems().size() == 1; }));
    // The request carries a file URL and not a bare path, fully encoded so that special characters
    // in the temporary folder's name compare equal.
    EXPECT_EQ(fileManager.shownItems().at(0),
              QStringList{QUrl::fromLocalFile(buildPath()).toString(QUrl::FullyEncoded)});
}

TEST_F(PermissionsSettingsViewTest, TheInstalledCopyItselfOffersOnlyItsOwnReveal) {
    // A signature of unknown stability counts as stable here, unlike the ad hoc one: the row shows
    // the shield in the primary colour and no warning.
    AppInstallContext installed(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                                CodeSignatureStability::unknown());
    const auto view = make(installed);
    const QLabel* symbol = part<QLabel>(*view, "permissionStabilitySymbol");
    EXPECT_EQ(symbol->property("symbol").toString(), QStringLiteral("checkmark.shield.fill"));
    EXPECT_EQ(symbol->property("tint").value<QColor>(), VLColor::primary());
    EXPECT_NE(part(*view, "revealActiveAppButton"), nullptr);
    EXPECT_EQ(part(*view, "revealStableInstallButton"), nullptr);
    EXPECT_EQ(view->alternateStableInstallPath(), std::nullopt);
    EXPECT_TRUE(save(*view, QStringLiteral("PermissionsSettingsInstalled")));

    // A build whose installed copy is missing offers no second reveal.
    AppInstallContext lonely = buildCopy();
    // The fixture creates only the build and the opt copy, so nothing exists at this path.
    lonely.applicationsBundlePath = folder.filePath(QStringLiteral("missing/dantrel"));
    EXPECT_EQ(make(lonely)->findChild<QPushButton*>(QStringLiteral("revealStableInstallButton")),
              nullptr);
}

// That the place the program runs from changes nothing is said once, in
// the stability section; the install path section only shows the place.
TEST_F(PermissionsSettingsViewTest, ThePageSaysOnceThatTheInstallPlaceChangesNothing) {
    const struct {
        const char* copy;
        AppInstallContext context;
        QString sentence;
    } cases[] = {
        {"installed",
         AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                           CodeSignatureStability::unknown()),
         QStringLiteral("a build folder works as well as an installed copy")},
        {"ad hoc signed build", buildCopy(), QStringLiteral("Linux ties no permission")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy);
        const auto view = make(c.context);
        // Counts instead of stopping at the first match, so the test fails both when the sentence
        // is missing and when it is said twice.
        qsizetype said = 0;
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            // isVisibleTo() asks whether the label would show if the page did. Labels that are
            // hidden on purpose are left out of the count.
            if (label->isVisibleTo(view.get()) && label->text().contains(c.sentence)) {
                ++said;
            }
        }
        EXPECT_EQ(said, 1);
        // The footer must say only where the copy runs from, since the sentence about the install
        // place belongs to the stability section.
        EXPECT_EQ(part<SSection>(*view, "installPathSection")->footerLabel()->text(),
                  QStringLiteral("Where this copy of Dantrel runs from."));
    }
    EXPECT_TRUE(save(*make(cases[0].context), QStringLiteral("PermissionsSettingsInstallPath")));
}

TEST_F(PermissionsSettingsViewTest, RowsFollowTheManagerAndRefreshReadsEveryState) {
    const auto view = make(buildCopy());
    EXPECT_EQ(view->microphoneRow().status(), PermissionStatus::notDetermined);
    EXPECT_EQ(view->accessibilityRow().titleLabel().text(), QStringLiteral("Paste Access"));
    EXPECT_EQ(view->accessibilityRow().descriptionLabel().text(),
              QStringLiteral("Optional. Lets Dantrel paste transcribed text into the focused app "
                             "through the X display's XTest extension"));
    EXPECT_EQ(view->inputMonitoringRow().descriptionLabel().text(),
              QStringLiteral("Optional. Lets the global hotkey work while Dantrel stays in the "
                             "background, through the X display's XInput2 extension"));

    // The click only starts the request. The row still has no answer until the scripted prompt is
    // answered, and the result then arrives through the event loop.
    view->microphoneRow().findChild<QPushButton*>(QStringLiteral("permissionGrantButton"))->click();
    EXPECT_EQ(system->microphoneRequests, 1);
    system->answerMicrophonePrompt(true);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return view->microphoneRow().status() == PermissionStatus::granted; }));

    // These change the system behind the manager's back, so the rows can turn granted only if the
    // refresh really reads the system again.
    system->accessibility = true;
    system->listenEvents = true;
    const int readsBefore = system->reads;
    auto* refresh = part<QPushButton>(*view, "refreshPermissionStatusButton");
    EXPECT_EQ(refresh->text(), QStringLiteral("Refresh Permission Status"));
    EXPECT_EQ(refresh->accessibleName(), QStringLiteral("Refresh all permission statuses"));
    refresh->click();
    // Measured as a difference, because building the page and asking for the microphone may have
    // read states already. Four is a lower bound, so reading a state twice does no harm.
    EXPECT_GE(system->reads - readsBefore, 4);
    // Checked straight after the click without running the event loop, so the refresh has to
    // update these two rows before it returns.
    EXPECT_EQ(view->accessibilityRow().status(), PermissionStatus::granted);
    EXPECT_EQ(view->inputMonitoringRow().status(), PermissionStatus::granted);
    EXPECT_TRUE(save(*view, QStringLiteral("PermissionsSettingsGranted")));
}

// On a real X display without XTest nothing can type into other apps, and
// no desktop asks for XTest or has a settings page for it: the paste row
// says what is true and offers no button, before and after it was asked
// for; the keyboard row, whose XInput2 the display offers, reads granted.
TEST_F(PermissionsSettingsViewTest, ADisplayWithoutXTestSaysSoAndOffersNoButtonThatDoesNothing) {
    // The X server's `-extension` option switches the named extension off. A private server makes
    // this possible without touching the display the tests themselves use.
    const dantrel::test::PrivateXServer server(
        {QStringLiteral("-extension"), QStringLiteral("XTEST")});
    ASSERT_TRUE(server.isRunning());
    // An installed copy remembers that it asked, so the row reads denied then.
    const AppInstallContext installed(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                                      CodeSignatureStability::unknown());
    // Replaces the scripted manager with one that asks the private display. This has to happen
    // before make(), since the page keeps the pointer it gets there.
    permissions = std::make_unique<PermissionsManager>(
        defaults, installed,
        std::make_shared<LinuxPermissionSystem>(LinuxDesktopAccess::make(server.displayName())),
        clock);
    const auto view = make(installed);
    PermissionRow& paste = view->accessibilityRow();
    const QString unavailable = PermissionRowCopy::pasteAccess(false).unavailable;
    EXPECT_EQ(unavailable, QStringLiteral("This display offers no way to type into other apps"));
    // Used before and after the request, because the note must stay the same while the status
    // behind it changes.
    const auto showsOnlyTheNote = [&] {
        EXPECT_NE(paste.status(), PermissionStatus::granted);
        EXPECT_EQ(paste.statusElement().objectName(), QStringLiteral("permissionUnavailable"));
        // The cast relies on the element being the note, which is a label; the object name checked
        // just above tells which kind of element it is.
        EXPECT_EQ(static_cast<QLabel&>(paste.statusElement()).text(), unavailable);
        EXPECT_TRUE(paste.findChildren<QPushButton*>().isEmpty());
    };
    showsOnlyTheNote();
    EXPECT_TRUE(save(*view, QStringLiteral("PermissionsSettingsWithoutXTest")));

    // Asking cannot succeed on this display, so the status becomes denied. For a denied row a
    // button would be the usual offer, and the second check makes sure that none appears.
    permissions->requestAccessibility();
    EXPECT_EQ(paste.status(), PermissionStatus::denied);
    showsOnlyTheNote();
    EXPECT_EQ(view->inputMonitoringRow().statusElement().objectName(),
              QStringLiteral("permissionGranted"));
}

// Without a sound server the row names the server, not a permission, and
// offers no button; a real restriction keeps its word.
TEST_F(PermissionsSettingsViewTest, TheMicrophoneRowNamesAMissingSoundServer) {
    const auto view = make(buildCopy());
    // Fetches the element anew on each call, because the row replaces it when the status changes
    // and a kept reference would go stale.
    const auto shown = [&] {
        return static_cast<QLabel&>(view->microphoneRow().statusElement()).text();
    };
    // The first case comes back at the end, so the row is also seen leaving the restricted state
    // and not only entering it.
    const struct {
        const char* name;
        MicrophoneAuthorization answer;
        QString shown;
        PermissionStatus status;
    } cases[] = {
        {"no sound server", MicrophoneAuthorization::noSoundServer, soundServerNotRunningMessage,
         PermissionStatus::soundServerMissing},
        {"restricted", MicrophoneAuthorization::restricted, PermissionRow::restrictedText,
         PermissionStatus::restricted},
        {"no sound server again", MicrophoneAuthorization::noSoundServer,
         soundServerNotRunningMessage, PermissionStatus::soundServerMissing},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        system->microphone = testCase.answer;
        // The scripted answer alone changes nothing on the page; the manager has to read it and
        // pass it on to the row.
        permissions->syncAll();
        EXPECT_EQ(view->microphoneRow().status(), testCase.status);
        // Both states use the same kind of element, so only the text and the status tell a missing
        // server from a restriction.
        EXPECT_EQ(view->microphoneRow().statusElement().objectName(),
                  QStringLiteral("permissionRestricted"));
        EXPECT_EQ(shown(), testCase.shown);
        EXPECT_EQ(view->microphoneRow().findChild<QPushButton*>(), nullptr);
    }
    // The new element shows once the layout's queued show has run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->microphoneRow().statusElement().isVisible());
    EXPECT_TRUE(save(*view, QStringLiteral("PermissionsSettingsNoSoundServer")));
    // The sentence wraps: the page fits the settings card of a small window.
    EXPECT_LE(view->minimumSizeHint().width(), 500);
    // heightForWidth() is negative when the layout's height does not depend on its width, and the
    // size hint's height is used then. Otherwise the page gets the height that its wrapped text
    // needs at 500 pixels.
    view->resize(500, view->heightForWidth(500) > 0 ? view->heightForWidth(500)
                                                    : view->sizeHint().height());
    EXPECT_TRUE(dantrel::test::saveScreenshot(
        *view, QStringLiteral("PermissionsSettingsNoSoundServer-500")));
}

TEST_F(PermissionsSettingsViewTest, LiveMeetingsShowScreenRecordingOnlyWhereCaptureIsSupported) {
    // The checks on the row mean something only if this channel supports capture, so the test
    // stops here if it does not.
    ASSERT_TRUE(MeetingAvailability::liveCaptureSupported(AppDistributionChannel::direct));
    const auto supported = make(buildCopy(), AppDistributionChannel::direct);
    ASSERT_NE(supported->screenRecordingRow(), nullptr);
    EXPECT_EQ(part(*supported, "screenRecordingUnavailable"), nullptr);
    supported->screenRecordingRow()
        ->findChild<QPushButton*>(QStringLiteral("permissionGrantButton"))
        ->click();
    // The grant button of this row must ask for screen capture, and exactly once for one click.
    EXPECT_EQ(system->screenCaptureRequests, 1);

    // If the other channel supports capture too, there is no page without the row to look at. The
    // skip ends the test at this point, after the first half has been checked.
    if (MeetingAvailability::liveCaptureSupported(AppDistributionChannel::appStore)) {
        GTEST_SKIP() << "every channel captures live meetings";
    }
    const auto unsupported = make(buildCopy(), AppDistributionChannel::appStore);
    EXPECT_EQ(unsupported->screenRecordingRow(), nullptr);
    EXPECT_EQ(part<QLabel>(*unsupported, "screenRecordingUnavailableDetail")->text(),
              QStringLiteral("Live meetings are not part of this build. File imports still work "
                             "on this computer today."));
    EXPECT_TRUE(save(*unsupported, QStringLiteral("PermissionsSettingsNoLiveCapture")));
}

TEST_F(PermissionsSettingsViewTest, ALongInstallPathStaysOnOneLineElidedInTheMiddle) {
    // Folder names of 40, 60 and 60 letters make the path far too long for one line, while each
    // stays below the usual limit of 255 bytes for a name. The file is never created, so the label
    // cannot depend on its existence.
    const QString deep =
        folder.filePath(QString(40, u'a') + QStringLiteral("/") + QString(60, u'b') +
                        QStringLiteral("/") + QString(60, u'c') + QStringLiteral("/dantrel"));
    AppInstallContext context(deep, QDir::homePath(), CodeSignatureStability::unknown());
    const auto view = make(context);
    view->resize(480, view->sizeHint().height());
    QCoreApplication::processEvents();
    auto* path = part<RunningNotesPathLabel>(*view, "activeBundlePath");
    EXPECT_EQ(path->path(), deep);
    EXPECT_TRUE(path->text().contains(QChar(0x2026)));
    // With the ellipsis somewhere in the text and the program's name still at the end, the cut
    // cannot be at the end, where it would hide the most useful part.
    EXPECT_TRUE(path->text().endsWith(QStringLiteral("/dantrel")));
    // Less than two text lines leaves room for padding around one line, but a path that wrapped
    // would exceed it.
    EXPECT_LE(path->height(), 2 * path->fontMetrics().height());
    // The page was squeezed to 480, but its size hint must not grow with the path either, or the
    // settings window would be pushed wider.
    EXPECT_LE(view->sizeHint().width(), 680);
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(*view, QStringLiteral("PermissionsSettingsLongPath")));
}

TEST_F(PermissionsSettingsViewTest, PasteIntoOtherAppsSaysWhichRoadCarriesThePaste) {
    using Status = PasteIntoOtherApps::Status;
    using Permission = KeystrokeRoadPermission;
    struct Case {
        const char* picture;
        Status status;
        QString road;
        QString detailStart;
        bool asksAgain;
        // The X display's rows as a Wayland session has them.
        bool xwaylandRows;
    };
    // An empty road means that only the clipboard is left, and the flag after it separates a
    // Wayland session from plain X11, which changes the explanation. Of the portal's three answers
    // only a refusal offers to ask again; a failure does not. The permission is part of the road's
    // text, as in "Remote input · Refused".
    const Case cases[] = {
        {"X11", Status{KeystrokeRoadKind::x11Keystrokes, false}, "X11 keystrokes",
         "Dantrel pastes with a keystroke", false, false},
        {"VirtualKeyboard", Status{KeystrokeRoadKind::waylandVirtualKeyboard, true},
         "Virtual keyboard", "The compositor lets Dantrel type", false, true},
        {"Portal", Status{KeystrokeRoadKind::remoteDesktopPortal, true, Permission::willAsk},
         "Remote input · Will ask", "Your desktop asks once each time Dantrel starts", false, true},
        {"Refused", Status{KeystrokeRoadKind::remoteDesktopPortal, true, Permission::refused},
         "Remote input · Refused", "Your desktop did not let Dantrel type", true, true},
        {"Failed", Status{KeystrokeRoadKind::remoteDesktopPortal, true, Permission::failed},
         "Remote input · Failed", "Your desktop could not start remote input", false, true},
        {"ClipboardOnlyWayland", Status{std::nullopt, true}, "Clipboard only",
         "This desktop offers Dantrel no way", false, true},
        {"ClipboardOnlyX11", Status{std::nullopt, false}, "Clipboard only",
         "The X display offers no XTest extension", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // A copy that the page reads through a reference, so the callback can change it while the
        // page is open. It is declared before the page and therefore outlives it.
        Status status = c.status;
        int askedAgain = 0;
        const auto view = make(
            buildCopy(), AppDistributionChannel::direct, [&status] { return status; },
            [&] {
                // Plays the program's part: permission to ask again turns a refusal into "will
                // ask". The page has to read the status once more after the click to show it.
                ++askedAgain;
                status.permission = Permission::willAsk;
            });
        ASSERT_NE(view->pasteIntoOtherAppsRow(), nullptr);
        EXPECT_EQ(part<VLLabel>(*view, "pasteIntoOtherAppsRoad")->text(), c.road);
        EXPECT_TRUE(
            part<VLLabel>(*view, "pasteIntoOtherAppsDetail")->text().startsWith(c.detailStart));
        auto* askAgain = part<QPushButton>(*view, "pasteIntoOtherAppsAskAgain");
        // The button exists in every case and is merely hidden where it does not apply, so its
        // visibility is checked and not its presence.
        ASSERT_NE(askAgain, nullptr);
        EXPECT_EQ(askAgain->isVisibleTo(view.get()), c.asksAgain);
        // The X display's rows are worded differently under Wayland, so the title is compared with
        // the copy for this kind of session: false for the two X11 cases and true for the others.
        EXPECT_EQ(view->accessibilityRow().titleLabel().text(),
                  PermissionRowCopy::pasteAccess(c.xwaylandRows).title);
        EXPECT_EQ(view->inputMonitoringRow().titleLabel().text(),
                  PermissionRowCopy::keyboardAccess(c.xwaylandRows).title);
        EXPECT_TRUE(save(*view, QStringLiteral("PermissionsSettingsPaste") +
                                    QString::fromLatin1(c.picture)));
        if (c.asksAgain) {
            askAgain->click();
            EXPECT_EQ(askedAgain, 1);
            // After the click the status is "will ask", so the button must hide itself and the
            // detail must change to the sentence of the Portal case.
            EXPECT_FALSE(askAgain->isVisibleTo(view.get()));
            EXPECT_TRUE(part<VLLabel>(*view, "pasteIntoOtherAppsDetail")
                            ->text()
                            .startsWith(QStringLiteral("Your desktop asks once each time")));
        }
    }
    // Without the program's delivery there is nothing true to say.
    EXPECT_EQ(make(buildCopy())->pasteIntoOtherAppsRow(), nullptr);
}

} // namespace
} // namespace velmora
