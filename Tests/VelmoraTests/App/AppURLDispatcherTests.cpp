/*
 * Opens links through an AppURLDispatcher and checks which ones reach the recording, the modes,
 * the file import or the sign-in, and which are refused with a log line. The fixture's flags stand
 * for the recording state, its call list shows what was asked for, and the captured log shows the
 * refusals. Dispatchers are built anew for each call over the same settings and mode manager, so a
 * setting or an active mode outlasts the dispatcher that used it. Sign-in callbacks are
 * coroutines, and their outcome is awaited on the event loop.
 */
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Velmora/App/AppURLDispatcher.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

// The dispatcher over a real mode manager and settings file, with the
// recording state as plain flags and every operation it calls written down.
class AppURLDispatcherTest : public testing::Test {
protected:
    // The folder has to be declared before the store, and the store before the mode manager:
    // members are initialised in declaration order, and both initialisers here read the member
    // before them.
    AppURLDispatcherTest()
        : defaults(std::make_shared<UserDefaultsStore>(folder.filePath("settings.json")))
        , modes(defaults) {}

    // Without an authCallback the dispatcher gets an empty function, which is how the tests reach
    // the line for a sign-in that is not available.
    AppURLDispatcher makeDispatcher(AppDistributionChannel channel = AppDistributionChannel::direct,
                                    std::function<QCoro::Task<void>(QUrl)> authCallback = {}) {
        return AppURLDispatcher(AppURLDispatcher::Operations{
                                    [this] { return activeRecording; },
                                    [this] { return processing; },
                                    [this] { calls.append(QStringLiteral("toggle")); },
                                    [this](const std::filesystem::path& file) {
                                        calls.append(QStringLiteral("transcribe ") +
                                                     QString::fromStdString(file));
                                    },
                                    std::move(authCallback),
                                },
                                defaults, modes, channel);
    }

    // A test that never calls this runs with the setting absent from the fresh file, and that has
    // to count as not allowed.
    void allowExternalControl(bool allowed) {
        defaults->setBoolean(QString(AppPreferencesKeys::externalURLRecordingEnabled), allowed);
    }

    void open(const QStringList& links) {
        QList<QUrl> urls;
        for (const QString& link : links) {
            urls.append(QUrl(link));
        }
        // The dispatcher is a temporary, gone at the end of this statement. The tests compare
        // calls and modes straight afterwards without running the event loop, so automation links
        // must have done their work by the time open returns.
        makeDispatcher().open(urls);
    }

    QStringList logLines() const {
        QStringList lines;
        for (const auto& [type, text] : log.messages()) {
            lines.append(text);
        }
        return lines;
    }

    // Creates an empty file, so that the link names one that exists; its content is never read
    // here, since the import is only written down.
    QString audioFile() {
        const QString path = folder.filePath(QStringLiteral("talk.wav"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults;
    ModeManager modes;
    bool activeRecording = false;
    bool processing = false;
    QStringList calls;
    // Declared last, so the capture begins after the store and the mode manager are built and
    // holds nothing logged by their construction. It is not emptied between calls, so expected
    // lines add up over a whole test.
    dantrel::test::LogCapture log{QStringLiteral("com.dantrel.AppDelegate")};
};

TEST_F(AppURLDispatcherTest, WithoutTheOptInEveryActionButStopIsRefusedWithOneLine) {
    const QUuid activeBefore = modes.activeModeId();
    const QString file = audioFile();
    open({QStringLiteral("velmora://record"), QStringLiteral("velmora://mode/Email"),
          QStringLiteral("velmora://transcribe?file=") +
              QString::fromUtf8(QUrl::toPercentEncoding(file))});

    EXPECT_EQ(
        logLines(),
        (QStringList{
            QStringLiteral("Ignoring velmora://record because external URL recording is disabled"),
            QStringLiteral("Ignoring velmora://mode because external URL recording is disabled"),
            QStringLiteral(
                "Ignoring velmora://transcribe because external URL recording is disabled"),
        }));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(modes.activeModeId(), activeBefore);

    // A stop link only does something while there is something to stop, so the flag is set first;
    // otherwise an empty call list would not tell a refusal from a link with nothing to do.
    activeRecording = true;
    open({QStringLiteral("velmora://stop")});
    EXPECT_EQ(calls, QStringList{QStringLiteral("toggle")}) << "stop needs no opt-in";
}

TEST_F(AppURLDispatcherTest, RecordAndStopFollowTheRecordingState) {
    allowExternalControl(true);
    // One row is a link, the state it meets and whether it should toggle. Record and stop share
    // the one toggle operation, so the dispatcher must look at the state first: a record link
    // during an active recording would otherwise end it.
    struct Case {
        const char* link;
        bool active;
        bool processing;
        bool toggles;
    };
    const Case cases[] = {
        {"velmora://record", false, false, true},
        {"velmora://record", true, false, false},
        // Toggling while processing cancels it rather than starting anew.
        {"velmora://record", false, true, true},
        {"velmora://stop", false, false, false},
        {"velmora://stop", true, false, true},
        {"velmora://stop", false, true, true},
        {"dantrel://stop", true, false, true},
    };
    for (const Case& c : cases) {
        activeRecording = c.active;
        processing = c.processing;
        // Emptied for each row, so that the size compared below is 0 or 1 and not a running total.
        calls.clear();
        open({QString::fromLatin1(c.link)});
        EXPECT_EQ(calls.size(), c.toggles ? 1 : 0)
            << c.link << " active " << c.active << " processing " << c.processing;
    }
    // A link that finds nothing to do, such as stop while idle, is not a refusal and leaves no
    // line.
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(AppURLDispatcherTest, ModeLinksMatchNamesRegardlessOfCaseAndTheFirstWins) {
    allowExternalControl(true);
    open({QStringLiteral("velmora://mode/EMAIL")});
    EXPECT_EQ(modes.activeMode().name, QStringLiteral("Email"));

    // Copying an existing mode fills the remaining fields with usable values; the match depends on
    // the name, and the new id tells the copies apart.
    TranscriptionMode first = modes.modes().front();
    first.id = QUuid::createUuid();
    first.name = QStringLiteral("Memo Draft");
    TranscriptionMode second = first;
    second.id = QUuid::createUuid();
    second.name = QStringLiteral("MEMO DRAFT");
    modes.addMode(first);
    modes.addMode(second);
    // The link's third spelling equals both names once case is ignored and %20 is decoded, so the
    // order in which the modes were added decides. Comparing ids shows which of the two won.
    open({QStringLiteral("velmora://mode/memo%20draft")});
    EXPECT_EQ(modes.activeModeId(), first.id);

    // An unknown name keeps the active mode as it was and is not logged either.
    open({QStringLiteral("velmora://mode/No%20such%20mode")});
    EXPECT_EQ(modes.activeModeId(), first.id);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(AppURLDispatcherTest, TranscribeHandsTheLocalFileToTheImport) {
    allowExternalControl(true);
    const QString file = audioFile();
    // Percent-encoding keeps characters in the path from being read as part of the query; the
    // import has to receive the decoded path again.
    open({QStringLiteral("velmora://transcribe?file=") +
          QString::fromUtf8(QUrl::toPercentEncoding(file))});
    EXPECT_EQ(calls, QStringList{QStringLiteral("transcribe ") + file});
}

TEST_F(AppURLDispatcherTest, RefusedLinksLogOneLineEachAndTheRestStillRun) {
    allowExternalControl(true);
    // The host, not the scheme, picks the handler: dantrel://other is an
    // automation link the parser does not know (it logs that itself).
    open({QStringLiteral("foo://record"), QStringLiteral("no-scheme"),
          QStringLiteral("dantrel://other/path"), QStringLiteral("Velmora://record"),
          QStringLiteral("velmora://record")});
    EXPECT_EQ(logLines(), (QStringList{
                              QStringLiteral("Ignoring URL with unsupported scheme: foo"),
                              QStringLiteral("Ignoring URL with unsupported scheme: <nil>"),
                          }))
        << "QUrl lower-cases schemes, so Velmora:// arrives as velmora://";
    // Two of the five links toggle, the two record links. The written-down toggle does not change
    // activeRecording, so the second one still finds no recording and toggles as well.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("toggle"), QStringLiteral("toggle")}));
}

TEST_F(AppURLDispatcherTest, TheProductHandlerRefusesHostsOtherThanTheSignIn) {
    // Called directly, because open would treat this host as an automation link and never bring it
    // to this handler.
    makeDispatcher().handleDantrelURL(QUrl(QStringLiteral("dantrel://other/path")),
                                      URLSchemeHandler(AppDistributionChannel::direct));
    EXPECT_EQ(logLines(),
              QStringList{QStringLiteral("Ignoring dantrel:// URL with unsupported host: other")});
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(AppURLDispatcherTest, AChannelWithoutURLAutomationIgnoresTheWholeCall) {
    allowExternalControl(true);
    makeDispatcher(AppDistributionChannel::appStore)
        .open({QUrl(QStringLiteral("velmora://record")), QUrl(QStringLiteral("foo://x"))});
    EXPECT_EQ(logLines(),
              QStringList{QStringLiteral("Ignoring external URL automation because "
                                         "this distribution channel does not support it")});
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(AppURLDispatcherTest, TheAuthHostGoesToTheSignInWhicheverTheScheme) {
    // No account sign-in in this build: rejected with the callback's line.
    open({QStringLiteral("dantrel://auth/callback?code=1"),
          QStringLiteral("velmora://auth/callback?code=2")});
    const QString rejected =
        QStringLiteral("Auth callback rejected: ") + AppURLDispatcher::signInUnavailableDescription;
    EXPECT_EQ(logLines(), (QStringList{rejected, rejected}));

    QList<QUrl> handed;
    // The URL is taken by value, so the coroutine's frame holds its own copy and does not depend
    // on the list passed to open.
    const auto accept = [&handed](QUrl url) -> QCoro::Task<void> {
        handed.append(url);
        co_return;
    };
    const auto fail = [](QUrl) -> QCoro::Task<void> {
        throw std::runtime_error("the state does not match");
        co_return;
    };
    makeDispatcher(AppDistributionChannel::direct, accept)
        .open({QUrl(QStringLiteral("velmora://auth/callback?code=3"))});
    makeDispatcher(AppDistributionChannel::direct, fail)
        .open({QUrl(QStringLiteral("dantrel://auth/callback?code=4"))});
    // Three lines are the two rejections from above plus the one from the failing callback; the
    // accepted link adds none. Both temporary dispatchers are already gone when the loop runs
    // here.
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([this] { return logLines().size() == 3; }));
    EXPECT_EQ(handed, QList<QUrl>{QUrl(QStringLiteral("velmora://auth/callback?code=3"))});
    EXPECT_TRUE(logLines().back().startsWith(QStringLiteral("Auth callback rejected: ")));
    EXPECT_TRUE(logLines().back().contains(QStringLiteral("the state does not match")));
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace
} // namespace velmora
