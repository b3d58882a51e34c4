/*
 * Shows the batch runtime section in a real window and checks its texts, buttons and files against
 * a runtime kept in a temporary folder. A test first puts the fake scripts and runtime files it
 * needs in place, then calls show(), which builds the transcriber from the paths as they are at
 * that moment and gives it to the section. From there a test clicks buttons and turns the event
 * loop with waitForIdle() until the section has no work left. Results are read from the widgets,
 * from the last preflight and from the files that the scripts leave in the control folder.
 */
#include "Support/EventLoopWait.h"
#include "Support/FakeFasterWhisperScripts.h"
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/RecordingPill/RecordingPillSpinner.h"
#include "Velmora/Views/Settings/Advanced/AdvancedBatchRuntimeSettingsSection.h"
#include "Velmora/Views/Settings/Advanced/MiddleElidedText.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperBatchTranscriber.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using dantrel::test::runEventLoopUntil;
using dantrel::test::saveScreenshot;
using State = FasterWhisperRuntimePreflight::State;

// The section over a runtime folder of the test's own, with the stand-in uv
// and pythons on the runtime's PATH; the section sits in a window of its
// own.
class AdvancedBatchRuntimeSettingsSectionTest : public testing::Test {
protected:
    // The bin folder starts without uv or python3, so each test decides through installUv() and
    // installPython() which installers can be found. The control folder holds the scripts' shared
    // parts, their log and the marker of an installed package.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        QDir(root.path()).mkpath(QStringLiteral("control"));
        write(control("lib.sh"), dantrel::test::fakeLibrary);
        write(control("interpreter"), dantrel::test::fakeInterpreter, true);
    }
    // The window takes the section with it, and the lock goes after that, so work still waiting
    // for the runtime can end. This also covers a test that stopped at a failed assertion while it
    // held the lock.
    void TearDown() override {
        window.reset();
        releaseLock();
    }

    QString path(const QString& relative) const { return QDir(root.path()).filePath(relative); }
    QString control(const QString& name) const { return path(QStringLiteral("control/") + name); }
    QString bin(const QString& name) const { return path(QStringLiteral("bin/") + name); }
    // Reads velmoraDirectory on each call, so it follows a test that moves the folder. Without an
    // argument there is no trailing slash, which holdLock() relies on when it appends ".lock" to
    // the result.
    QString runtime(const QString& relative = {}) const {
        const QString folder = QString::fromStdString(
            (velmoraDirectory / FasterWhisperBatchTranscriber::runtimeFolderName.data()).string());
        return relative.isEmpty() ? folder : folder + QLatin1Char('/') + relative;
    }

    static void write(const QString& file, const QByteArray& content, bool executable = false) {
        dantrel::test::writeFakeRuntimeFile(file, content, executable);
    }
    void installUv() { write(bin(QStringLiteral("uv")), dantrel::test::fakeUv, true); }
    void installPython() {
        write(bin(QStringLiteral("python3")), dantrel::test::fakeSystemPython, true);
    }
    // A runtime that passes the import check, made by nobody.
    void makeReadyRuntime() {
        // QFile::copy carries the source's permissions over, so the copy stays executable. It
        // refuses to replace a file, so a second call in one test would fail here.
        QDir().mkpath(runtime(QStringLiteral("venv/bin")));
        ASSERT_TRUE(QFile::copy(control(QStringLiteral("interpreter")),
                                runtime(QStringLiteral("venv/bin/python3"))));
        write(control(QStringLiteral("installed")), {});
    }
    // Counts the import checks by their arguments in the scripts' log. No log means that no script
    // has written to it yet and counts as zero.
    int importChecks() const {
        QFile file(control(QStringLiteral("log")));
        if (!file.open(QIODevice::ReadOnly)) {
            return 0;
        }
        return static_cast<int>(
            QString::fromUtf8(file.readAll()).count(QStringLiteral("|-c|import faster_whisper")));
    }

    // The environment holds the test's bin folder as its whole PATH, so a uv or Python of the
    // machine is not found. Free space is reported as 100 GiB for whatever path is asked about,
    // which keeps the results independent of the real disk.
    std::shared_ptr<FasterWhisperBatchTranscriber> makeTranscriber() const {
        VelmoraDataLocations locations;
        locations.velmoraDirectory = velmoraDirectory;
        return std::make_shared<FasterWhisperBatchTranscriber>(
            FileOperations::standard(), locations,
            FasterWhisperBatchTranscriber::Environment{
                {QStringLiteral("PATH"), path(QStringLiteral("bin"))},
                {QStringLiteral("FAKE_CONTROL"), path(QStringLiteral("control"))}},
            4, FasterWhisperBatchTranscriber::defaultMinimumFreeDiskBytes,
            [](const fs::path&) { return std::optional<qint64>(qint64{100} << 30); });
    }

    // Adding the section to the layout of the window makes it the window's child, so resetting the
    // window deletes it. Tools, runtime files and velmoraDirectory have to be set up before this
    // call.
    AdvancedBatchRuntimeSettingsSection&
    show(AppDistributionChannel channel = AppDistributionChannel::direct) {
        window = std::make_unique<QWidget>();
        window->resize(640, 520);
        auto* column = new QVBoxLayout(window.get());
        section = new AdvancedBatchRuntimeSettingsSection({makeTranscriber(), channel, &clock});
        column->addWidget(section);
        column->addStretch(1);
        window->show();
        return *section;
    }
    // Gives false when the wait times out, so callers assert on it before they read results.
    bool waitForIdle() const {
        return runEventLoopUntil([this] { return !section->isWorking(); });
    }

    // Needs a name that the shown section has, as the result is dereferenced. The store build has
    // no buttons, so its test searches for them directly.
    QPushButton& button(const char* name) const {
        return *section->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    bool allButtonsDisabled() const {
        return !button("runtimeRefreshButton").isEnabled() &&
               !button("clearModelCacheButton").isEnabled() &&
               !button("rebuildRuntimeButton").isEnabled();
    }
    const VLSymbolLabel& statusTitle() const {
        return *section->findChild<VLSymbolLabel*>(QStringLiteral("runtimeStatusTitle"));
    }
    QString statusDetail() const {
        return section->findChild<VLLabel*>(QStringLiteral("runtimeStatusDetail"))->text();
    }
    const MiddleElidedText& value(const char* name) const {
        return *section->findChild<MiddleElidedText*>(QString::fromLatin1(name));
    }
    // isVisible() is also false when a parent is hidden, so this and detailsShown() mean something
    // only while the window is shown.
    bool spinnerShown() const {
        return section->findChild<RecordingPillSpinner*>(QStringLiteral("runtimeSpinner"))
            ->isVisible();
    }
    bool detailsShown() const {
        return section->findChild<QWidget*>(QStringLiteral("runtimeDetails"))->isVisible();
    }

    // Another import holding the runtime: a rebuild waits for it.
    void holdLock() {
        // The lock file lies beside the runtime folder: ".../MeetingBatchRuntime.lock". O_CREAT
        // makes the file but not its parent folder, so makeReadyRuntime() has to come first.
        // O_CLOEXEC keeps scripts started meanwhile from inheriting the descriptor, which would
        // hold the lock past releaseLock().
        lockDescriptor = ::open((runtime() + QStringLiteral(".lock")).toLocal8Bit().constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(lockDescriptor, 0);
        // A flock belongs to the open file and not to the process, so this shared lock blocks an
        // exclusive one taken through another descriptor of the same process, just as another
        // instance's would.
        ASSERT_EQ(::flock(lockDescriptor, LOCK_SH), 0);
    }
    void releaseLock() {
        // Closing the descriptor drops the lock. The -1 makes a second call harmless, as when a
        // test has released the lock and TearDown() follows.
        if (lockDescriptor >= 0) {
            ::close(lockDescriptor);
            lockDescriptor = -1;
        }
    }

    // Declared first, so it is in place before the other members and goes away after them.
    const test::DesignSystemScope design;
    QTemporaryDir root;
    // Initialised from root, which therefore has to be declared above it. Nothing creates this
    // folder here.
    fs::path velmoraDirectory = fs::path(root.path().toStdString()) / "data" / "Dantrel";
    // The section gets a pointer to this clock, so it is declared before the window and outlives
    // it.
    dantrel::test::ManualClock clock;
    std::unique_ptr<QWidget> window;
    // Owned by the window. Null until show(), and not to be used after the window is reset.
    AdvancedBatchRuntimeSettingsSection* section = nullptr;
    int lockDescriptor = -1;
};

TEST_F(AdvancedBatchRuntimeSettingsSectionTest, ChecksWhenShownAndShowsTheReadyRuntime) {
    installUv();
    installPython();
    makeReadyRuntime();
    show();
    // Until the first report: the clock line, no detail rows, nothing to press.
    EXPECT_EQ(statusTitle().text(), "Checking runtime");
    EXPECT_EQ(statusTitle().symbol(), "clock");
    EXPECT_EQ(statusTitle().color(), VLColor::textSecondary());
    EXPECT_TRUE(statusDetail().startsWith("Dantrel "));
    // The check begins within show(): these lines run before the event loop turns, so a check that
    // started later would fail them.
    EXPECT_TRUE(section->isRefreshing());
    EXPECT_TRUE(spinnerShown());
    EXPECT_FALSE(detailsShown());
    EXPECT_TRUE(allButtonsDisabled());
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("AdvancedBatchRuntimeChecking")));

    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(section->preflight().has_value());
    EXPECT_EQ(section->preflight()->state, State::ready);
    EXPECT_EQ(statusTitle().text(), "Ready for long local imports");
    EXPECT_EQ(statusTitle().symbol(), "checkmark.circle.fill");
    EXPECT_EQ(statusTitle().color(), VLColor::success());
    EXPECT_FALSE(spinnerShown());
    EXPECT_TRUE(detailsShown());
    EXPECT_EQ(value("runtimeDirectoryValue").fullText(), runtime());
    EXPECT_EQ(value("modelCacheValue").fullText(),
              runtime(QStringLiteral("models")) + QStringLiteral(" \u00B7 0 KB"));
    // Both uv and python3 are on the PATH here, and uv is the one named.
    EXPECT_EQ(value("installerValue").fullText(), QStringLiteral("uv at ") + bin("uv"));
    EXPECT_TRUE(button("runtimeRefreshButton").isEnabled());
    EXPECT_FALSE(button("clearModelCacheButton").isEnabled()) << "an empty cache";
    EXPECT_TRUE(button("rebuildRuntimeButton").isEnabled());
    EXPECT_EQ(importChecks(), 1);

    // Downloaded models: the cache can be cleared, which keeps the runtime.
    write(runtime(QStringLiteral("models/base.en/model.bin")), QByteArray(4000, 'm'));
    button("runtimeRefreshButton").click();
    ASSERT_TRUE(waitForIdle());
    // The 4000 bytes written above read as 4 KB, and a cache that is no longer empty enables the
    // clear button.
    EXPECT_EQ(value("modelCacheValue").fullText(),
              runtime(QStringLiteral("models")) + QStringLiteral(" \u00B7 4 KB"));
    ASSERT_TRUE(button("clearModelCacheButton").isEnabled());
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("AdvancedBatchRuntimeReady")));
    button("clearModelCacheButton").click();
    // Read right after the click, before the event loop turns, so the flag and the disabled
    // buttons have to be set by the click itself.
    EXPECT_TRUE(section->isClearingCache());
    EXPECT_TRUE(allButtonsDisabled());
    ASSERT_TRUE(waitForIdle());
    EXPECT_FALSE(QFile::exists(runtime(QStringLiteral("models/base.en/model.bin"))));
    EXPECT_TRUE(QFile::exists(runtime(QStringLiteral("venv/bin/python3"))));
    EXPECT_FALSE(button("clearModelCacheButton").isEnabled());
}

TEST_F(AdvancedBatchRuntimeSettingsSectionTest, OneCheckPerShowing) {
    makeReadyRuntime();
    show();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(importChecks(), 1);
    // Showing the window again counts as a new showing, so the count goes from 1 to 2. The check
    // has to start inside show(), or the wait below would find the section idle and return at
    // once.
    window->hide();
    window->show();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(importChecks(), 2);
}

TEST_F(AdvancedBatchRuntimeSettingsSectionTest, EachStateReadsAsItsLineAndInstaller) {
    // Python alone, nothing built yet.
    installPython();
    show();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(statusTitle().text(), "Runtime needs setup");
    EXPECT_EQ(statusTitle().color(), VLColor::warning());
    EXPECT_EQ(statusDetail(), "Use Rebuild Runtime to prepare the managed environment for long "
                              "meeting and file imports.");
    EXPECT_EQ(value("installerValue").fullText(), QStringLiteral("Python at ") + bin("python3"));

    // Neither installer: a rebuild fails and its message is the detail line.
    QFile::remove(bin(QStringLiteral("python3")));
    // The button is still enabled from the report that found Python. The rebuild looks at the PATH
    // again and finds it empty.
    button("rebuildRuntimeButton").click();
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(section->preflight().has_value());
    EXPECT_EQ(section->preflight()->state, State::unavailable);
    ASSERT_TRUE(section->preflight()->lastError.has_value());
    EXPECT_EQ(statusTitle().text(), "Runtime unavailable");
    EXPECT_EQ(statusTitle().symbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(statusTitle().color(), VLColor::error());
    EXPECT_EQ(statusDetail(), *section->preflight()->lastError);
    // The error of the failed rebuild takes the place of the general hint about installing uv or
    // Python.
    EXPECT_NE(statusDetail(), "Install uv or Python 3, then rebuild the runtime.");
    EXPECT_EQ(value("installerValue").fullText(), "No uv or Python found on PATH");
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("AdvancedBatchRuntimeUnavailable")));
}

TEST_F(AdvancedBatchRuntimeSettingsSectionTest, ARebuildWaitsForAnImportAndOutlivesThePage) {
    installUv();
    makeReadyRuntime();
    show();
    ASSERT_TRUE(waitForIdle());

    // An import of another instance holds the runtime: the rebuild waits.
    holdLock();
    button("rebuildRuntimeButton").click();
    EXPECT_TRUE(section->isRepairing());
    EXPECT_TRUE(allButtonsDisabled());
    EXPECT_TRUE(spinnerShown());
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("AdvancedBatchRuntimeWorking")));
    // The timeout is the expected result: after 300 ms of a turning event loop the rebuild is
    // still waiting.
    EXPECT_FALSE(runEventLoopUntil([this] { return !section->isWorking(); },
                                   std::chrono::milliseconds(300)));
    EXPECT_TRUE(QFile::exists(runtime(QStringLiteral("venv/bin/python3"))))
        << "nothing removed while the import runs";

    // The page closes mid-way; the rebuild still ends, and nobody hears it.
    window.reset();
    section = nullptr;
    // Removed while the lock still holds the rebuild back, so the marker can come back only
    // through the rebuild. Removing it after the release could delete the new one.
    QFile::remove(control(QStringLiteral("installed")));
    releaseLock();
    // There is no section left to ask, so the marker file tells that the rebuild got through.
    ASSERT_TRUE(
        runEventLoopUntil([this] { return QFile::exists(control(QStringLiteral("installed"))); }));
    EXPECT_TRUE(QFile::exists(runtime(QStringLiteral("venv/bin/python3"))));
}

TEST_F(AdvancedBatchRuntimeSettingsSectionTest, ARuntimeDeletedBehindItsBackReadsAsNeedingSetup) {
    installUv();
    makeReadyRuntime();
    show();
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(section->preflight()->state, State::ready);
    // Takes the whole runtime folder away, while uv stays on the PATH. That is why the state
    // becomes needsInstall and not unavailable.
    fs::remove_all(runtime().toStdString());
    button("runtimeRefreshButton").click();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(section->preflight()->state, State::needsInstall);
    EXPECT_EQ(statusTitle().text(), "Runtime needs setup");
}

TEST_F(AdvancedBatchRuntimeSettingsSectionTest, ALongPathKeepsItsEndsOnTwoLines) {
    // Set before show(), which hands the folder to the transcriber. The letters add up to 40 + 60
    // + 80 + 60 = 240, spread over four folders because file systems limit the length of a single
    // name.
    velmoraDirectory = fs::path(root.path().toStdString()) / std::string(40, 'a') /
                       std::string(60, 'b') / std::string(80, 'c') / std::string(60, 'd') /
                       "Dantrel";
    show();
    ASSERT_TRUE(waitForIdle());
    const MiddleElidedText& shown = value("runtimeDirectoryValue");
    EXPECT_EQ(shown.fullText(), runtime());
    // U+2026 is the ellipsis that replaces the middle of the path. The text keeps the first
    // characters of the root and the name of the runtime folder.
    EXPECT_TRUE(shown.text().contains(QChar(0x2026))) << shown.text().toStdString();
    EXPECT_TRUE(shown.text().startsWith(root.path().left(5)));
    EXPECT_TRUE(shown.text().endsWith(QStringLiteral("/MeetingBatchRuntime")));
    // Counted with the label's own font and laid-out width, so the window has to be shown first.
    EXPECT_LE(VLTruncatedText::lineCount(shown.text(), shown.font(), shown.contentsRect().width()),
              2);
    EXPECT_TRUE(shown.textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(shown.toolTip(), runtime());
}

TEST_F(AdvancedBatchRuntimeSettingsSectionTest, AStoreBuildShowsTheNoticeAndNeverAsks) {
    installUv();
    makeReadyRuntime();
    show(AppDistributionChannel::appStore);
    // Again a timeout is the expected result. With uv and a ready runtime in place, a check would
    // have left its line in the log.
    EXPECT_FALSE(
        runEventLoopUntil([this] { return importChecks() > 0; }, std::chrono::milliseconds(200)));
    EXPECT_FALSE(section->preflight().has_value());
    EXPECT_FALSE(section->isWorking());
    EXPECT_EQ(section->findChild<QPushButton*>(), nullptr);
    EXPECT_EQ(section->findChild<VLLabel*>(QStringLiteral("distributionUnavailableTitle"))->text(),
              "Not in this build");
    EXPECT_EQ(
        section->findChild<VLLabel*>(QStringLiteral("distributionUnavailableMessage"))->text(),
        "Not available in this version.");
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("AdvancedBatchRuntimeStoreBuild")));
}

} // namespace
} // namespace velmora
