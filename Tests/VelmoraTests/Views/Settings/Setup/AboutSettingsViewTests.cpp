/*
 * Tests the About settings page through its visible widgets: the account section, the version and
 * technology rows, the links and the export of a support snapshot. The fixture builds the page
 * over a sign-in harness, a fixed moment and a fixed time zone. Save panel requests and opened
 * URLs land in lists that the tests read back, and `answer` decides what the panel returns. Most
 * work runs on the harness clock and the Qt event loop, so tests that wait for a sign-in or a
 * restore have to drive both before they look at the page.
 */
#include "Support/EventLoopWait.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/Account/SignInView.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/Setup/AboutAccountSection.h"
#include "Velmora/Views/Settings/Setup/AboutSettingsView.h"
#include "Velmora/Views/Settings/Setup/SupportSnapshotExport.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCoreTests/Account/SignInHarness.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Keys = AppPreferencesKeys;

// 3 March 2026, 14:05:09 in the test's time zone (five hours behind UTC).
const QDateTime exportMoment(QDate(2026, 3, 3), QTime(19, 5, 9), QTimeZone::utc());

// Sets the process's time zone for the test and back afterwards.
class TimeZoneScope {
public:
    // The member is initialized before the body runs, so TZ already holds the new zone when
    // tzset() makes the C library read it.
    explicit TimeZoneScope(const QByteArray& zone) : variable_("TZ", zone) { tzset(); }
    ~TimeZoneScope() { tzset(); }

private:
    const dantrel::test::ScopedEnvironmentVariable variable_;
};

// The page over the sign-in harness's account manager and settings, a
// diagnostics store with a fixed clock, a save panel the test answers and
// a browser that writes down what it was asked to open.
class AboutSettingsViewTest : public testing::Test {
protected:
    // Builds a page that is shown and has handled its first events. Without a bundle the page gets
    // an empty one, and a null `manager` means the harness's own. The page holds plain pointers to
    // fixture members, so it has to go before the fixture does.
    std::unique_ptr<AboutSettingsView> make(UpdateBundle bundle = UpdateBundle(),
                                            AccountManager* manager = nullptr) {
        auto view = std::make_unique<AboutSettingsView>(AboutSettingsView::Environment{
            .defaults = harness.defaults,
            .diagnostics = &diagnostics,
            .accountManager = manager != nullptr ? manager : harness.manager.get(),
            .bundle = std::move(bundle),
            .now = [] { return exportMoment; },
            .presentSavePanel =
                [this](QWidget&, const ExportSaveRequest& request,
                       std::function<void(std::optional<std::filesystem::path>)> completion) {
                    requests.append(request);
                    // Answers at once, inside the click on the export button. A test therefore
                    // sets `answer` before clicking and can read the export status on the next
                    // line, without an event loop.
                    completion(answer);
                },
            .openURL = [this](const QUrl& url) { opened.append(url); },
            .channel = AppDistributionChannel::direct,
            .clock = &harness.clock,
        });
        view->resize(640, view->sizeHint().height());
        view->show();
        settle();
        return view;
    }

    // Moves the harness clock on by one second and only then handles the pending events, so that
    // work which the step makes due can run within the same call.
    void settle() {
        harness.clock.advance(1s);
        QCoreApplication::processEvents();
    }

    // Delivers the queued layout requests first, because a text changed by the test alters the
    // size hint only after the layout has taken it in. The width stays at 640 and the height
    // follows the content.
    static bool save(QWidget& view, const QString& name) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view.resize(640, view.sizeHint().height());
        return dantrel::test::saveScreenshot(view, name);
    }

    // A file that cannot be opened reads as empty, so a missing export shows up as a failed
    // comparison.
    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const test::DesignSystemScope design;
    // A POSIX zone without a daylight-saving part: the offset is five hours on every date, and no
    // time zone database is needed. It stands before the harness and the diagnostics store, so
    // both are created with the zone in force.
    const TimeZoneScope zone{QByteArrayLiteral("EST5")};
    test::SignInHarness harness;
    // Takes its preferences from `harness`, so it must stay declared after it. Sharing them lets a
    // test switch collection on or off through `harness.defaults`.
    DiagnosticsStore diagnostics{harness.defaults, [] {
                                     return exportMoment;
                                 }};
    QTemporaryDir exports;
    QList<ExportSaveRequest> requests;
    // Empty means that the user cancelled the panel, which is also what a test gets when it sets
    // nothing.
    std::optional<std::filesystem::path> answer;
    QList<QUrl> opened;
};

TEST(AboutAccountInitials, ComeFromTheFirstTwoWordsOfTheNameOrTheAddress) {
    struct Case {
        const char* name;
        std::optional<QString> displayName;
        QString email;
        QString initials;
    };
    const QList<Case> cases{
        {"two words", QStringLiteral("Ada Lovelace"), QStringLiteral("ada@x.org"), "AL"},
        {"three words take two", QStringLiteral("mary ann evans"), QStringLiteral("m@x.org"), "MA"},
        {"one word", QStringLiteral("Cher"), QStringLiteral("cher@x.org"), "C"},
        {"no name", std::nullopt, QStringLiteral("john.doe@x.org"), "JD"},
        {"empty name", QString(), QStringLiteral("john.doe@x.org"), "JD"},
        {"accents and a hyphen", QStringLiteral("ÉLODIE-marie"), QStringLiteral("e@x.org"),
         QStringLiteral("ÉM")},
        {"a decomposed accent stays with its letter", QStringLiteral("e\u0301lodie marie"),
         QStringLiteral("e@x.org"), QStringLiteral("E\u0301M")},
        {"digits count", QStringLiteral("R2 D2"), QStringLiteral("r@x.org"), "RD"},
        {"no word at all", QStringLiteral("--"), QStringLiteral("@home"), "@"},
        {"nothing at all", QString(), QString(), QString()},
    };
    for (const Case& test : cases) {
        // The case's name goes into the failure message, since all cases share this one check.
        EXPECT_EQ(AboutAccountSection::initials(
                      Account{QStringLiteral("user-1"), test.email, test.displayName}),
                  test.initials)
            << test.name;
    }
}

TEST_F(AboutSettingsViewTest, SignedOutOffersSignInWhichOpensTheSheetAndShowsTheAccountAfter) {
    const auto view = make();
    AboutAccountSection& account = view->accountSection();
    EXPECT_EQ(account.badge().property("initials").toString(), QString());
    EXPECT_EQ(account.firstLine().text(), QStringLiteral("Not signed in"));
    EXPECT_FALSE(account.secondLine().text().isEmpty());
    // This reference is used to the end of the test: one button serves both directions, and only
    // its text and accessible names change with the session.
    QPushButton& button = account.accountButton();
    EXPECT_EQ(button.text(), QStringLiteral("Sign in"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Sign in to your Dantrel account"));
    EXPECT_EQ(button.accessibleDescription(), QStringLiteral("Open the Dantrel sign-in sheet"));
    EXPECT_TRUE(save(*view, QStringLiteral("AboutSignedOut")));

    button.click();
    // The sheet exists only from the click until the sign-in is done, so the pointer must not be
    // used after the wait for null further down.
    SignInView* sheet = account.signInSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    sheet->findChild<QPushButton*>(QStringLiteral("googleSignInButton"))->click();
    // Signing in runs through the event loop, so the account is not there yet when the click
    // returns.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return harness.manager->session().account().has_value(); }));
    // The account arriving and the sheet closing are separate steps. The clock is moved on before
    // the second wait, which would otherwise depend on a clock that nothing advances.
    settle();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return account.signInSheet() == nullptr; }))
        << "a successful sign-in closes the sheet";

    EXPECT_EQ(account.badge().property("initials").toString(), QStringLiteral("NU"));
    EXPECT_EQ(account.firstLine().text(), test::FakeMakerService::displayName);
    EXPECT_EQ(account.secondLine().text(), test::FakeMakerService::email);
    EXPECT_EQ(button.text(), QStringLiteral("Sign out"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Sign out of your Dantrel account"));
    EXPECT_TRUE(save(*view, QStringLiteral("AboutSignedIn")));

    button.click();
    // Signing out also ends later than the click, so the wait is for the text the user sees and
    // not for the manager's state.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return account.firstLine().text() == AboutAccountSection::notSignedInText; }));
    EXPECT_EQ(button.text(), QStringLiteral("Sign in"));
    // The stored session has to go as well, or the next restore would find it and sign the user in
    // again.
    EXPECT_FALSE(harness.sessionIsStored());
}

TEST_F(AboutSettingsViewTest, ARestoringSessionAlreadyShowsTheCachedAccount) {
    // A stored session whose account has an empty display name.
    const Account cached{QStringLiteral("user-7"), QStringLiteral("john.doe@x.org"), QString()};
    const AccountKeychainStore store(harness.keychain.client());
    // Token and account are both stored before restore() is called, because the manager needs the
    // token to refresh and the account to show meanwhile.
    store.saveRefreshToken(QStringLiteral("refresh-7"));
    store.saveAccount(cached);
    test::TaskProbe<void> restoring(harness.manager->restore());
    // The whole test rests on this: the refresh must still be under way when the page is built,
    // otherwise the page would show the final state and not the cached account.
    ASSERT_EQ(harness.manager->session(), AccountSession::refreshing(cached));

    const auto view = make();
    AboutAccountSection& account = view->accountSection();
    // With an empty display name the first line falls back to the address, so both lines read the
    // same.
    EXPECT_EQ(account.firstLine().text(), QStringLiteral("john.doe@x.org"));
    EXPECT_EQ(account.secondLine().text(), QStringLiteral("john.doe@x.org"));
    EXPECT_EQ(account.badge().property("initials").toString(), QStringLiteral("JD"));
    EXPECT_EQ(account.accountButton().text(), QStringLiteral("Sign out"));
    EXPECT_TRUE(save(*view, QStringLiteral("AboutRestoringSession")));

    // The service refuses the stored session: the section follows.
    ASSERT_TRUE(restoring.waitForEnd());
    settle();
    EXPECT_EQ(account.firstLine().text(), AboutAccountSection::notSignedInText);
}

TEST_F(AboutSettingsViewTest, AThousandCharacterAddressIsElidedButWholeToScreenReaders) {
    // 988 letters and the 12 characters of "@example.org" make exactly 1000.
    const QString address = QString(988, u'a') + QStringLiteral("@example.org");
    ASSERT_EQ(address.size(), 1000);
    const AccountKeychainStore store(harness.keychain.client());
    store.saveRefreshToken(QStringLiteral("refresh-8"));
    store.saveAccount(Account{QStringLiteral("user-8"), address, std::nullopt});
    test::TaskProbe<void> restoring(harness.manager->restore());

    const auto view = make();
    AboutAccountSection& account = view->accountSection();
    // text() and the accessible name keep the whole address, and only displayedText() is cut,
    // ending in the ellipsis U+2026. Elision is thus a matter of painting and takes nothing from a
    // screen reader.
    EXPECT_EQ(account.firstLine().text(), address);
    EXPECT_EQ(account.firstLine().accessibleName(), address);
    EXPECT_EQ(account.secondLine().accessibleName(), address);
    EXPECT_TRUE(account.firstLine().displayedText().endsWith(QChar(0x2026)));
    EXPECT_LE(view->sizeHint().width(), 800) << "the address never widens the page";
    EXPECT_TRUE(account.accountButton().isVisible());
    QPushButton& button = account.accountButton();
    // Maps the button's right edge into the page's coordinates. A button pushed out by the long
    // address would still count as visible, so isVisible() alone would not notice.
    EXPECT_LE(button.mapTo(view.get(), QPoint(button.width(), 0)).x(), view->width())
        << "the button stays on the page";
    // With no display name the words come from the address: the run of a's gives A, and "example"
    // after the @ gives E.
    EXPECT_EQ(account.badge().property("initials").toString(), QStringLiteral("AE"));
    EXPECT_TRUE(save(*view, QStringLiteral("AboutLongAddress")));
    // Lets the restore finish while the page and the probe still exist, so no task is left running
    // when the test ends.
    ASSERT_TRUE(restoring.waitForEnd());
}

TEST_F(AboutSettingsViewTest, IdentityTechnologyAndLinks) {
    // The version comes from the bundle's info under `versionKey`, and the page puts a "v" before
    // it. The second page below has an empty bundle and shows v0.0.0.
    QJsonObject info;
    info.insert(QString(UpdateBundle::versionKey), QStringLiteral("1.4.2"));
    const auto versioned = make(UpdateBundle(info));
    EXPECT_EQ(versioned->findChild<QLabel*>(QStringLiteral("aboutVersion"))->text(),
              QStringLiteral("v1.4.2"));

    const auto view = make();
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("aboutDisplayName"))->text(),
              QStringLiteral("Dantrel"));
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("aboutVersion"))->text(),
              QStringLiteral("v0.0.0"));
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("aboutTagline"))->text(),
              QStringLiteral("Privacy-first voice transcription for Linux"));

    // Each row's detail label has the same object name, so the search goes to the row first and
    // then looks inside it. The row has to exist, because the result is used directly.
    const auto detail = [&](const char* row) {
        return view->findChild<QWidget*>(QString::fromLatin1(row))
            ->findChild<QLabel*>(QStringLiteral("featureDetail"))
            ->text();
    };
    EXPECT_EQ(detail("localTranscriptionRow"), QStringLiteral("whisper.cpp"));
    EXPECT_EQ(detail("cloudTranscriptionRow"), QStringLiteral("OpenAI, Deepgram, Groq"));
    EXPECT_EQ(detail("aiEnhancementRow"), QStringLiteral("OpenAI, Anthropic, Groq, Ollama"));
    // The longest detail still fits its row uncut.
    const auto* enhancement =
        static_cast<const VLLabel*>(view->findChild<QWidget*>(QStringLiteral("aiEnhancementRow"))
                                        ->findChild<QLabel*>(QStringLiteral("featureDetail")));
    // The two differ as soon as the label elides, so equality means that the row is wide enough
    // for the full list.
    EXPECT_EQ(enhancement->displayedText(), enhancement->text());
    EXPECT_TRUE(save(*view, QStringLiteral("AboutSettingsTechnology")));

    auto* website = view->findChild<QPushButton*>(QStringLiteral("websiteLink"));
    auto* whisper = view->findChild<QPushButton*>(QStringLiteral("whisperCppLink"));
    EXPECT_EQ(website->toolTip(), QStringLiteral("Visit Dantrel on the web"));
    EXPECT_EQ(whisper->accessibleName(),
              QStringLiteral("View whisper.cpp speech recognition engine on GitHub"));
    EXPECT_EQ(whisper->toolTip(),
              QStringLiteral("The speech recognition engine powering local transcription"));
    website->click();
    whisper->click();
    // Comparing the whole list also checks the order of the clicks and that neither link opened
    // anything more.
    EXPECT_EQ(opened, (QList<QUrl>{AppBranding::websiteURL(),
                                   QUrl(AboutSettingsView::whisperCppProjectURL)}));
}

TEST_F(AboutSettingsViewTest, WithoutABundleShowsTheVersionTheProgramSets) {
    // The program sets the project's version at start, as main() does.
    const QString earlier = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    const auto view = make();
    const QString shown = view->findChild<QLabel*>(QStringLiteral("aboutVersion"))->text();
    QCoreApplication::setApplicationVersion(earlier);
    EXPECT_EQ(shown, QStringLiteral("v0.1.0"));
}

TEST_F(AboutSettingsViewTest, TheSnapshotProposesItsDatedNameAndIsWrittenWhole) {
    // Recorded before collection is switched on, so it must not count. The second export shows it:
    // recordingStarted stands at 1 there, although it is recorded twice in this test.
    diagnostics.record(DiagnosticsEvent::recordingStarted);
    harness.defaults->setBoolean(Keys::diagnosticsCollectionEnabled, true);
    diagnostics.record(DiagnosticsEvent::recordingStarted);
    diagnostics.record(DiagnosticsEvent::recordingFailed);
    // Off again before the page is built. The first export must then leave the counts empty, while
    // the store keeps them for later.
    harness.defaults->setBoolean(Keys::diagnosticsCollectionEnabled, false);
    const auto view = make();
    EXPECT_FALSE(view->diagnosticsToggle().isOn());

    const QString target = exports.filePath(QStringLiteral("snapshot.json"));
    answer = target.toStdString();
    view->exportButton().click();
    ASSERT_EQ(requests.size(), 1);
    // The file name uses local time and the document uses UTC, so the one moment appears as 140509
    // here and as 19:05:09Z in `generatedAt`.
    EXPECT_EQ(requests.front().fileName, QStringLiteral("Dantrel-Support-2026-03-03-140509.json"));
    EXPECT_EQ(requests.front().defaultSuffix, QStringLiteral("json"));
    EXPECT_EQ(view->exportStatus(), QStringLiteral("Saved snapshot.json"));
    const QByteArray written = contents(target);
    // There is no `selectedBackend` member yet: it appears only once an engine has been chosen, as
    // in the second export.
    const QJsonObject expectedOff{
        {"appVersion", "0.0.0"},           {"autoLearnVocabulary", false},
        {"counts", QJsonObject{}},         {"customReplacementCount", 0},
        {"diagnosticsEnabled", false},     {"generatedAt", "2026-03-03T19:05:09Z"},
        {"hasCompletedOnboarding", false}, {"localOnlyMode", false},
    };
    EXPECT_EQ(QJsonDocument::fromJson(written).object(), expectedOff) << written.toStdString();
    // Eight members, each on its own line after the opening brace, need at least nine line breaks,
    // while a compact document has none.
    EXPECT_GT(written.count('\n'), 8) << "one member per line";
    // Looks at the raw bytes, because comparing QJsonObject values says nothing about the order in
    // which the members were written.
    EXPECT_LT(written.indexOf("\"appVersion\""), written.indexOf("\"localOnlyMode\""));
    EXPECT_TRUE(save(*view, QStringLiteral("AboutExportSaved")));

    // Collection back on: the stored counts come back; a chosen engine is
    // named. Saving over the earlier file replaces it whole.
    view->diagnosticsToggle().checkBox().click();
    // The click has to reach the stored preference, not just the look of the toggle, since the
    // store decides by it whether to collect.
    EXPECT_TRUE(harness.defaults->object(QString(Keys::diagnosticsCollectionEnabled)).toBool());
    harness.defaults->setString(QStringLiteral("selectedBackend"), QStringLiteral("whisperLocal"));
    view->exportButton().click();
    QJsonObject expectedOn = expectedOff;
    expectedOn.insert("counts", QJsonObject{{"recordingStarted", 1}, {"recordingFailed", 1}});
    expectedOn.insert("diagnosticsEnabled", true);
    expectedOn.insert("selectedBackend", "whisperLocal");
    EXPECT_EQ(QJsonDocument::fromJson(contents(target)).object(), expectedOn);
}

TEST_F(AboutSettingsViewTest, CancelAndFailedWritesLeaveTheTargetAsItWas) {
    const auto view = make();
    answer = std::nullopt;
    view->exportButton().click();
    EXPECT_EQ(view->exportStatus(), QStringLiteral("Export cancelled."));
    EXPECT_TRUE(view->findChild<VLTruncatedText*>(QStringLiteral("exportStatus"))->isVisible());

    // A place that cannot take the file: under a folder the user may not
    // write (which binds everyone but the superuser), and under a path
    // whose folder is a file. What was there stays whole.
    const QString locked = exports.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString lockedTarget = locked + QStringLiteral("/snapshot.json");
    const QString plainFile = exports.filePath(QStringLiteral("notes.txt"));
    // Both files get known content first, so that a failed export which had already emptied or cut
    // its target would be noticed at the end.
    for (const QString& path : {lockedTarget, plainFile}) {
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("previous export");
    }
    // Taking away write permission on the folder stops new entries in it, yet snapshot.json itself
    // stays writable. An export that wrote straight into the file would succeed here, so the
    // expected failure also requires that the new document is first written beside the old one.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    // This target fails for every user, since a regular file cannot be a parent folder. The locked
    // folder is added only for ordinary users, because permission bits do not hold back the
    // superuser.
    QStringList targets{plainFile + QStringLiteral("/snapshot.json")};
    if (geteuid() != 0) {
        targets << lockedTarget;
    }
    for (const QString& target : targets) {
        answer = target.toStdString();
        view->exportButton().click();
        ASSERT_TRUE(view->exportStatus().has_value());
        EXPECT_TRUE(view->exportStatus()->startsWith(QStringLiteral("Export failed: ")))
            << view->exportStatus()->toStdString();
        // Something has to follow the prefix, so the user is told a reason and not just that the
        // export failed.
        EXPECT_GT(view->exportStatus()->size(), QStringLiteral("Export failed: ").size());
    }
    // Write permission comes back before the fixture ends, since QTemporaryDir cannot remove a
    // file from a folder that is not writable.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(contents(plainFile), QByteArrayLiteral("previous export"));
    EXPECT_EQ(contents(lockedTarget), QByteArrayLiteral("previous export"));
    // Hidden files are listed too, so a temporary file left behind by the failed write would show
    // up, even with a leading dot.
    EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{"snapshot.json"});
    auto* status = view->findChild<VLTruncatedText*>(QStringLiteral("exportStatus"));
    EXPECT_EQ(status->lineLimit(), 2);
    EXPECT_TRUE(save(*view, QStringLiteral("AboutExportFailed")));
}

} // namespace
} // namespace velmora
