// Signing in with Google as a new user does: the desktop's default browser
// (a script here, found through the test's own XDG folders) fetches the
// maker's start page with curl and opens the dantrel:// address it is
// redirected to; xdg-open starts the real dantrel program, which hands the
// link to the running instance; its URL dispatch completes the sign-in.
#include "AppDelegateTestLaunch.h"
#include "Models/AppStateHarness.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/CommandRunner.h"
#include "Support/EventLoopWait.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestEnvironment.h"
#include "Velmora/App/AppDelegate.h"
#include "Velmora/App/SingleInstanceGuard.h"
#include "Velmora/App/SingleInstanceServer.h"
#include "VelmoraCore/AppProfile/DantrelEnvironment.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/Updates/UpdateManager.h"
#include "VelmoraCoreTests/Account/FakeMakerService.h"
#include "VelmoraCoreTests/Account/TaskProbe.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runCommand;
using dantrel::test::ScopedEnvironmentVariable;

// Creates the parent folders first, so callers can name a path in a folder that is not there yet.
// It returns false when the file cannot be opened or takes fewer bytes than given; on return the
// file is closed, so the script can be made executable and the desktop entries read by other
// processes at once.
bool writeFile(const std::filesystem::path& path, const QByteArray& content) {
    std::filesystem::create_directories(path.parent_path());
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The browser: fetches the page without following its redirect and opens
// where it leads.
const QByteArray browserScript = R"(#!/bin/sh
location=$(curl --silent --output /dev/null --write-out '%{redirect_url}' "$1") || exit 1
[ -n "$location" ] || exit 1
exec xdg-open "$location"
)";

TEST(ProgramSignInEndToEndTest, GoogleThroughTheDefaultBrowserAndTheRealProgramSignsIn) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const std::filesystem::path root = dantrel::test::TestEnvironment::root();
    const std::filesystem::path runtime = root / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    // The scoped variables go in before any code that reads them and stay until the test ends,
    // because the browser script, xdg-open and the program they start inherit this process's
    // environment.
    const ScopedEnvironmentVariable runtimeVariable("XDG_RUNTIME_DIR",
                                                    QByteArray::fromStdString(runtime.string()));
    // The desktop lookup is narrowed to the test's own data folder plus /usr/share. With no
    // desktop name and no BROWSER set, the developer's session cannot steer xdg-open past the
    // default handlers registered below.
    const ScopedEnvironmentVariable dataDirs("XDG_DATA_DIRS", QByteArrayLiteral("/usr/share"));
    const ScopedEnvironmentVariable desktop("XDG_CURRENT_DESKTOP", std::nullopt);
    const ScopedEnvironmentVariable browserVariable("BROWSER", std::nullopt);
    // Declared before the base URL variable, which takes its address from it, and so destroyed
    // after it: while the variable is set, the service it names is there.
    const test::FakeMakerService service;
    const ScopedEnvironmentVariable baseURL(DantrelEnvironment::apiBaseURLVariable,
                                            service.baseURL().toString().toUtf8());

    // The user's default browser and the program's link handler.
    const std::filesystem::path script = root / "browser.sh";
    ASSERT_TRUE(writeFile(script, browserScript));
    ::chmod(script.c_str(), 0755);
    // The user data folder is searched before the folders of XDG_DATA_DIRS, so these two entries
    // win over installed ones of the same name.
    const std::filesystem::path applications =
        std::filesystem::path(qgetenv("XDG_DATA_HOME").toStdString()) / "applications";
    ASSERT_TRUE(writeFile(applications / "test-browser.desktop",
                          "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" +
                              QByteArray::fromStdString(script.string()) +
                              " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n"));
    ASSERT_TRUE(writeFile(applications / "com.dantrel.Dantrel.desktop",
                          "[Desktop Entry]\nType=Application\nName=Dantrel\nExec=" DANTREL_BUILD_DIR
                          "/dantrel %u\nMimeType=x-scheme-handler/dantrel;\n"));
    // The MimeType line only makes an entry a candidate for a scheme; xdg-mime default makes it
    // the chosen one. The first round registers the script for x-scheme-handler/http, the second
    // the program for x-scheme-handler/dantrel.
    for (const auto& [entry, scheme] : {std::pair("test-browser.desktop", "http"),
                                        std::pair("com.dantrel.Dantrel.desktop", "dantrel")}) {
        const dantrel::test::CommandResult registering = runCommand(
            QStringLiteral("xdg-mime"), {QStringLiteral("default"), QString::fromLatin1(entry),
                                         QStringLiteral("x-scheme-handler/") + scheme});
        ASSERT_EQ(registering.exitCode, 0) << registering.standardError.toStdString();
    }

    // The running instance: the shell over the test's state, listening for
    // later launches.
    test::AppStateHarness harness;
    harness.defaults->setBoolean(QString(AppPreferencesKeys::hasCompletedOnboarding), true);
    harness.defaults->setString(QString(AppPreferencesKeys::onboardedProductSeries),
                                QStringLiteral("1.0"));
    harness.useAccountService(DantrelEnvironment::apiBaseURL().toString());
    WatchFolderManager watchFolder{harness.defaults, harness.clock, &WatchFolderManager::systemNow,
                                   FileOperations::standard()};
    BootTimeClock updatesClock;
    UpdateManager updates{updatesClock, harness.defaults};
    // The holder must outlive the reference taken from it, which the server's URL handler
    // captures. The server is declared later and so goes first, leaving no handler with a dead
    // delegate.
    const test::LaunchedAppDelegate launched =
        test::launchAppDelegate(harness, watchFolder, updates, [] {});
    AppDelegate& delegate = *launched;

    const auto location = SingleInstanceGuard::Location::standard();
    ASSERT_TRUE(location.has_value());
    // The claim is held to the end of the test, which makes this process the instance. The program
    // that xdg-open starts later has to find it taken and pass its link on, not become an instance
    // itself.
    SingleInstanceGuard::Claim claim = SingleInstanceGuard::claim(*location, {});
    ASSERT_TRUE(claim.guard.has_value()) << "another instance runs";
    BootTimeClock machineClock;
    // Only the first handler does work here: it passes the links a later launch hands over to the
    // delegate, the same entry a link takes in the running application.
    SingleInstanceServer server(
        location->socketPath(),
        SingleInstanceServer::Handlers{
            [&delegate](const QList<QUrl>& urls) { delegate.applicationOpenURLs(urls); },
            [] {},
            {},
            {},
            {},
        },
        machineClock);
    ASSERT_TRUE(server.listen());

    AccountManager& accounts = *harness.accounts;
    // The sign-in moves on only while the event loop runs, since this one process both waits for
    // the callback and answers the second launch at its socket. The wait has to cover the script,
    // curl, xdg-open and a full program start.
    test::TaskProbe<std::optional<AccountManagerError>> attempt(accounts.signInWithGoogle());
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return attempt.finished(); }, 60s))
        << "the callback never came back";
    const Account signedIn{.userID = QStringLiteral("user-1"),
                           .email = test::FakeMakerService::email,
                           .displayName = test::FakeMakerService::displayName};
    EXPECT_EQ(accounts.session(), AccountSession::signedIn(signedIn));
    // A new store over the same keychain reads the token back, so the check rests on what was
    // saved and not on what the account manager holds in memory.
    EXPECT_EQ(AccountKeychainStore(harness.keychain).refreshToken(), QStringLiteral("refresh-1"))
        << "the session is in the keyring";
    ASSERT_EQ(service.starts().size(), 1u);
    // One start and one token request show that the link arrived once and its code was exchanged
    // once, with no retry hidden behind the good result.
    EXPECT_EQ(service.requests("/v1/auth/token").size(), 1u);
}

} // namespace
} // namespace velmora
