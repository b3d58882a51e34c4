/*
 * Runs ParakeetModelManager through download, pre-warm, recognition, unload and delete against a
 * scripted package whose fetches and loads can be held, failed and counted. The fixture and the
 * manager share that package, so a test can change the script after the manager exists. A held
 * task is started first, the test waits on the package's call counters, then releases it and runs
 * the task to its end. States are recorded from stateChanged and log lines from LogCapture.
 * isLoaded (a recognizer in memory) and isDownloaded (files on disk) are checked apart, because
 * either can hold without the other.
 */
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCoreTests/Engines/Parakeet/ScriptedParakeetPackage.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace velmora {
namespace {
namespace parakeetModelManagerTests {

using dantrel::test::LogCapture;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;
using dantrel::test::ScriptedParakeetPackage;
using kestrune::test::FrameEchoModels;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using State = ParakeetModelState;

constexpr char logCategory[] = "com.dantrel.ParakeetModel";

// A manager over a scripted package, in a temporary models root.
class ParakeetModelManagerTests : public testing::Test {
protected:
    // Uses whatever package_ points to at the time of the call, so a test that needs another
    // package must replace package_ before making its manager.
    std::unique_ptr<ParakeetModelManager> makeManager() {
        return std::make_unique<ParakeetModelManager>(
            ParakeetModelManagerEnvironment{package_, modelsRoot_});
    }

    // Every state a manager publishes, in order.
    class StateRecorder {
    public:
        // Records only what is published from here on; the state the manager already had is not in
        // the list. With context_ as the receiver, the connection ends with the recorder, so the
        // lambda cannot run on a destroyed one.
        explicit StateRecorder(ParakeetModelManager& manager) {
            QObject::connect(&manager, &ParakeetModelManager::stateChanged, &context_,
                             [this](const State& state) { states_.push_back(state); });
        }
        const std::vector<State>& states() const { return states_; }
        int count() const { return static_cast<int>(states_.size()); }

    private:
        QObject context_;
        std::vector<State> states_;
    };

    static const std::vector<State>& states(const StateRecorder& recorder) {
        return recorder.states();
    }

    // Filters by message type and keeps the order, so an exact match on critical lines is not
    // upset by info lines in the same category.
    static QStringList messages(const LogCapture& capture, QtMsgType type) {
        QStringList texts;
        for (const auto& [messageType, text] : capture.messages()) {
            if (messageType == type) {
                texts.append(text);
            }
        }
        return texts;
    }

    void placeFiles() const { ScriptedParakeetPackage::placeFiles(modelFolder_); }

    // Loads a recognizer through a pre-warm.
    void prewarm(ParakeetModelManager& manager) const {
        runTask(manager.prepareIfDownloaded());
        // A failed pre-warm is only logged, so the held recognizer is the evidence that the load
        // worked.
        ASSERT_TRUE(manager.isLoaded());
    }

    // The two paths below are computed from this folder, so it must stay declared before them. The
    // folder is removed with the fixture.
    const QTemporaryDir root_;
    const std::filesystem::path modelsRoot_ = std::filesystem::path(root_.path().toStdString());
    const std::filesystem::path modelFolder_ = modelsRoot_ / "parakeet-tdt-0.6b-v3";
    std::shared_ptr<ScriptedParakeetPackage> package_ = std::make_shared<ScriptedParakeetPackage>();
};

TEST_F(ParakeetModelManagerTests, StartsReadyExactlyWhenTheFilesAreCompleteAndLoadsNothing) {
    EXPECT_EQ(makeManager()->state(), State::notDownloaded());

    placeFiles();
    const auto manager = makeManager();
    EXPECT_EQ(manager->modelFolder(), modelFolder_);
    EXPECT_EQ(manager->state(), State::ready());
    // Ready speaks of complete files, not of a loaded recognizer: the load waits for a pre-warm, a
    // download or a recognition.
    EXPECT_FALSE(manager->isLoaded());
    EXPECT_EQ(package_->loadCalls(), 0);

    // One absent file is enough to make the set incomplete. A new manager is made because the
    // state checked is the one it starts with.
    std::filesystem::remove(modelFolder_ / "parakeet_vocab.json");
    EXPECT_EQ(makeManager()->state(), State::notDownloaded());
}

TEST_F(ParakeetModelManagerTests, DownloadPublishesClampedProgressThenPreparingAndReady) {
    const auto manager = makeManager();
    const StateRecorder spy(*manager);
    const LogCapture logs(QString::fromLatin1(logCategory));
    // One report below the range, one inside it and one above: -0.5 becomes 0, 0.3 passes
    // unchanged and 1.7 becomes 1.0. The held fetch keeps the run in its download phase while they
    // arrive.
    package_->progressReports = {-0.5, 0.3, 1.7};
    package_->holdFetches();

    QCoro::Task<> download = manager->download();
    package_->waitForDownloadCalls(1);
    // Four states are the opening downloading(0) plus the three reports. The clamped -0.5 is
    // published although it equals the state before it, so equal states in a row are not merged.
    ASSERT_TRUE(runEventLoopUntil([&] { return spy.count() == 4; }));
    EXPECT_THAT(states(spy), ElementsAre(State::downloading(0), State::downloading(0),
                                         State::downloading(0.3), State::downloading(1.0)));

    package_->releaseFetches();
    runTask(std::move(download));

    EXPECT_THAT(states(spy),
                ElementsAre(State::downloading(0), State::downloading(0), State::downloading(0.3),
                            State::downloading(1.0), State::preparing(), State::ready()));
    EXPECT_TRUE(manager->isLoaded());
    EXPECT_TRUE(manager->isDownloaded());
    EXPECT_THAT(messages(logs, QtInfoMsg), Contains("Parakeet model downloaded and loaded"));

    // A report that arrives after the run has ended changes nothing.
    package_->reportLate(0.9);
    // Gives a queued report the chance to be delivered; without this the count below could not
    // show that the manager ignored it.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 6);
    EXPECT_EQ(manager->state(), State::ready());
}

TEST_F(ParakeetModelManagerTests, ASecondDownloadWhileDownloadingReturnsAtOnce) {
    const auto manager = makeManager();
    package_->holdFetches();
    QCoro::Task<> first = manager->download();
    package_->waitForDownloadCalls(1);

    // Has to finish while the first run is still held. If it waited for that run, the test would
    // hang here, since the fetch is released only further down.
    runTask(manager->download());
    EXPECT_EQ(manager->state(), State::downloading(0));

    package_->releaseFetches();
    runTask(std::move(first));
    EXPECT_EQ(manager->state(), State::ready());
    // One fetch and one load for two calls: the second call added no work of its own.
    EXPECT_EQ(package_->downloadCalls(), 1);
    EXPECT_EQ(package_->loadCalls(), 1);
}

TEST_F(ParakeetModelManagerTests, AFailedRunPublishesItsMessageAndTheNextRunStartsOver) {
    struct Case {
        const char* name;
        std::optional<std::string> fetchFailure;
        std::optional<std::string> loadFailure;
    };
    const Case cases[] = {
        {"fetch", "Failed to download ASR models: hub answered 404", std::nullopt},
        {"load", std::nullopt, "Failed to load ASR models: broken vocabulary"},
    };
    for (const Case& failing : cases) {
        SCOPED_TRACE(failing.name);
        // Each case gets its own package and manager. The folder is cleared too, because the
        // successful second run of the case before leaves model files there.
        package_ = std::make_shared<ScriptedParakeetPackage>();
        std::filesystem::remove_all(modelFolder_);
        const auto manager = makeManager();
        const LogCapture logs(QString::fromLatin1(logCategory));
        package_->fetchFailure = failing.fetchFailure;
        package_->loadFailure = failing.loadFailure;
        // Exactly one of the two failures is set in each case, and this picks that one as the
        // expected text.
        const QString message =
            QString::fromStdString(failing.fetchFailure.value_or(failing.loadFailure.value_or("")));

        runTask(manager->download());

        EXPECT_EQ(manager->state(), State::failed(message));
        EXPECT_FALSE(manager->isLoaded());
        EXPECT_THAT(messages(logs, QtCriticalMsg),
                    ElementsAre(QStringLiteral("Parakeet download failed: ") + message));

        package_->fetchFailure.reset();
        package_->loadFailure.reset();
        const StateRecorder spy(*manager);
        runTask(manager->download());
        // The failed manager itself runs again and begins at downloading(0). No progress is
        // scripted, so nothing comes between that and preparing.
        EXPECT_THAT(states(spy),
                    ElementsAre(State::downloading(0), State::preparing(), State::ready()));
    }
}

TEST_F(ParakeetModelManagerTests, AFailedDownloadKeepsTheRecognizerItHad) {
    placeFiles();
    const auto manager = makeManager();
    // The recognizer is loaded before loadFailure is set, so only the load at the end of the
    // download fails.
    prewarm(*manager);
    package_->loadFailure = "Failed to load ASR models: gone";

    runTask(manager->download());

    EXPECT_EQ(manager->state(), State::failed("Failed to load ASR models: gone"));
    // The failed state describes the run, not the recognizer: the old one is given up neither when
    // the run starts nor when it fails.
    EXPECT_TRUE(manager->isLoaded());
}

TEST_F(ParakeetModelManagerTests, APrewarmAfterAFailedDownloadShowsReady) {
    placeFiles();
    const auto manager = makeManager();
    // The files are already in place, so the manager is failed while a complete model lies on
    // disk. That is the situation a pre-warm can turn into ready.
    package_->fetchFailure = "offline";
    runTask(manager->download());
    ASSERT_EQ(manager->state(), State::failed("offline"));
    // Captured only from here, so the exact match below does not see the error logged by the
    // failed download.
    const LogCapture logs(QString::fromLatin1(logCategory));

    runTask(manager->prepareIfDownloaded());

    EXPECT_EQ(manager->state(), State::ready());
    EXPECT_TRUE(manager->isLoaded());
    EXPECT_THAT(messages(logs, QtInfoMsg), ElementsAre("Parakeet models loaded"));
}

TEST_F(ParakeetModelManagerTests, APrewarmFailureIsLoggedAndTheNextRecognitionLoadsAgain) {
    const auto manager = makeManager();
    // Without files a pre-warm ends quietly and does not even try to load.
    runTask(manager->prepareIfDownloaded());
    EXPECT_EQ(package_->loadCalls(), 0);

    placeFiles();
    package_->loadFailure = "Failed to load ASR models: corrupt encoder";
    const StateRecorder spy(*manager);
    const LogCapture logs(QString::fromLatin1(logCategory));
    // The load error does not come out of the task. It goes to the log only, and no state is
    // published, as the zero count below shows.
    runTask(manager->prepareIfDownloaded());

    EXPECT_FALSE(manager->isLoaded());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_THAT(messages(logs, QtCriticalMsg),
                ElementsAre("Parakeet prewarm failed: Failed to load ASR models: corrupt encoder"));

    package_->loadFailure.reset();
    const kestrune::ASRResult result =
        runTask(manager->transcribe(FrameEchoModels::rampSamples(16000), std::nullopt));
    EXPECT_FALSE(result.text.empty());
    // One load is the failed pre-warm and the other the recognition's own: a failed load is not
    // remembered, so the next caller tries afresh.
    EXPECT_EQ(package_->loadCalls(), 2);
    EXPECT_TRUE(manager->isLoaded());

    // A held recognizer is not loaded again, and stays held.
    runTask(manager->prepareIfDownloaded());
    // Two calls, because a recognizer released after the first would show up as a third load in
    // the second.
    for (int call = 0; call < 2; ++call) {
        runTask(manager->transcribe(FrameEchoModels::rampSamples(16000), std::nullopt));
    }
    EXPECT_EQ(package_->loadCalls(), 2);
    EXPECT_TRUE(manager->isLoaded());
}

TEST_F(ParakeetModelManagerTests, APrewarmRacingTheFirstRecognitionSharesOneLoad) {
    placeFiles();
    const auto manager = makeManager();
    // Keeps the pre-warm's load unfinished, so the recognition starts while there is no recognizer
    // yet but one is on its way.
    package_->holdLoads();

    QCoro::Task<> prewarm = manager->prepareIfDownloaded();
    QCoro::Task<kestrune::ASRResult> recognition =
        manager->transcribe(FrameEchoModels::rampSamples(16000), std::nullopt);
    package_->waitForLoadCalls(1);
    package_->releaseLoads();
    runTask(std::move(prewarm));
    const kestrune::ASRResult result = runTask(std::move(recognition));

    EXPECT_FALSE(result.text.empty());
    // Checked after both tasks have ended, when a second load would have been counted. The
    // recognition waited for the load already under way.
    EXPECT_EQ(package_->loadCalls(), 1);
    EXPECT_TRUE(manager->isLoaded());
}

TEST_F(ParakeetModelManagerTests, RecognitionNeedsTheFilesEvenWithARecognizerHeld) {
    placeFiles();
    const auto manager = makeManager();
    prewarm(*manager);
    // The folder goes without the manager's knowledge, so the recognizer stays in memory and only
    // a look at the disk can reveal the loss.
    std::filesystem::remove_all(modelFolder_);

    const auto expectModelNotFound = [](auto task) {
        try {
            runTask(std::move(task));
            // Reached only if the task throws nothing; without it a recognition that succeeded
            // would pass unnoticed.
            ADD_FAILURE() << "the recognition ran";
        } catch (const TranscriptionError& error) {
            EXPECT_EQ(error, TranscriptionError::modelNotFound());
        }
    };
    expectModelNotFound(manager->transcribe(FrameEchoModels::rampSamples(16000), std::nullopt));
    // The audio file is never written, yet the error is still modelNotFound: the model files are
    // checked before the audio is read.
    expectModelNotFound(manager->transcribe(modelsRoot_ / "speech.wav", std::nullopt));
    EXPECT_TRUE(manager->isLoaded());
}

TEST_F(ParakeetModelManagerTests, UnloadReleasesTheRecognizerAndReadsTheStateFromDisk) {
    placeFiles();
    const auto manager = makeManager();
    package_->fetchFailure = "offline";
    runTask(manager->download());
    prewarm(*manager);

    // Unload drops the recognizer but leaves the files, so the state read from disk is still
    // ready.
    runTask(manager->unload());
    EXPECT_FALSE(manager->isLoaded());
    EXPECT_EQ(manager->state(), State::ready());

    std::filesystem::remove_all(modelFolder_);
    // Nothing is loaded any more, and unload still works: it looks at the disk again and finds the
    // folder gone.
    runTask(manager->unload());
    EXPECT_EQ(manager->state(), State::notDownloaded());
}

TEST_F(ParakeetModelManagerTests, DeleteModelRemovesOnlyTheModelFolder) {
    placeFiles();
    // A sibling whose name differs only in its last character, so removal by a shared prefix or of
    // the whole models root would be noticed.
    const std::filesystem::path neighbour = modelsRoot_ / "parakeet-tdt-0.6b-v2" / "keep.json";
    std::filesystem::create_directories(neighbour.parent_path());
    std::ofstream(neighbour) << "{}";
    const auto manager = makeManager();
    prewarm(*manager);
    const StateRecorder spy(*manager);

    runTask(manager->deleteModel());

    EXPECT_EQ(states(spy).back(), State::notDownloaded());
    EXPECT_FALSE(manager->isLoaded());
    EXPECT_FALSE(manager->isDownloaded());
    EXPECT_FALSE(std::filesystem::exists(modelFolder_));
    EXPECT_TRUE(std::filesystem::exists(neighbour));
    EXPECT_EQ(manager->downloadedSizeBytes(), 0);
}

// Makes a file impossible to remove for this process: immutable for root,
// in a read-only folder for anyone else. Undone on destruction.
class UnremovableFile {
public:
    // Deleting a file needs write permission on its folder, not on the file, so that is what is
    // taken away. Permission bits do not stop root, hence the immutable flag; if chattr fails,
    // immutable_ stays false and holds() reports it.
    explicit UnremovableFile(std::filesystem::path file) : file_(std::move(file)) {
        if (::geteuid() == 0) {
            immutable_ = QProcess::execute("chattr", {"+i", QString::fromStdString(file_)}) == 0;
        } else {
            std::filesystem::permissions(file_.parent_path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        }
    }
    // Has to run before the fixture removes its temporary folder, which could not be emptied
    // otherwise. A local object in the test body does, since it is destroyed before the fixture's
    // members.
    ~UnremovableFile() {
        if (immutable_) {
            QProcess::execute("chattr", {"-i", QString::fromStdString(file_)});
        } else {
            std::filesystem::permissions(file_.parent_path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        }
    }
    // A copy would lift the protection when the first of the two is destroyed.
    UnremovableFile(const UnremovableFile&) = delete;
    UnremovableFile& operator=(const UnremovableFile&) = delete;

    // False only for root when chattr failed. For anyone else a failed permission change throws in
    // the constructor, so an existing object means it was made.
    bool holds() const { return ::geteuid() != 0 || immutable_; }

private:
    std::filesystem::path file_;
    bool immutable_ = false;
};

TEST_F(ParakeetModelManagerTests, DeleteModelPublishesNotDownloadedWhenTheFolderCannotGo) {
    placeFiles();
    const auto manager = makeManager();
    // As root a model file made immutable; for anyone else a file in a
    // read-only folder of its own, as a read-only model folder would keep
    // every model file.
    std::filesystem::path kept = modelFolder_ / "parakeet_vocab.json";
    if (::geteuid() != 0) {
        kept = modelFolder_ / "Kept" / "kept.bin";
        std::filesystem::create_directories(kept.parent_path());
        std::ofstream(kept) << "kept";
    }
    // Comes after the file is written, since its folder accepts no new entries from then on.
    const UnremovableFile pinned(kept);
    if (!pinned.holds()) {
        GTEST_SKIP() << "no way to make a file unremovable here";
    }

    runTask(manager->deleteModel());

    EXPECT_EQ(manager->state(), State::notDownloaded());
    // Shows that the removal really was blocked, so the state above was published despite a folder
    // that is still there.
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_FALSE(manager->isDownloaded());
}

TEST_F(ParakeetModelManagerTests, DownloadedSizeCountsEveryFileBelowTheFolder) {
    const auto manager = makeManager();
    // Asked before the folder exists: the size is 0 and not an error. The same manager answers
    // again below, so the size is not fixed at construction.
    EXPECT_EQ(manager->downloadedSizeBytes(), 0);

    std::filesystem::create_directories(modelFolder_ / "Encoder.mlmodelc" / "weights");
    std::ofstream(modelFolder_ / "parakeet_vocab.json") << std::string(10, 'v');
    std::ofstream(modelFolder_ / "Encoder.mlmodelc" / "model.pt") << std::string(20, 'm');
    std::ofstream(modelFolder_ / "Encoder.mlmodelc" / "weights" / "w.bin") << std::string(5, 'w');
    std::ofstream(modelsRoot_ / "outside.bin") << std::string(100, 'o');

    // 10 + 20 + 5 bytes from three depths make 35. Counting the whole models root would give 135.
    EXPECT_EQ(manager->downloadedSizeBytes(), 35);
}

TEST_F(ParakeetModelManagerTests, ARecognitionKeepsItsRecognizerThroughDeleteModel) {
    std::stop_source frontEnd;
    kestrune::test::FrameEchoOptions blocking;
    // Holds the recognition inside the models until a stop is requested. The package is built with
    // this option, so it is replaced before the manager is made.
    blocking.blockUntil = frontEnd.get_token();
    package_ = std::make_shared<ScriptedParakeetPackage>(blocking);
    placeFiles();
    const auto manager = makeManager();
    prewarm(*manager);

    QCoro::Task<kestrune::ASRResult> recognition =
        manager->transcribe(FrameEchoModels::rampSamples(16000), std::nullopt);
    // Makes sure the recognition is already using its recognizer; a delete before that point could
    // take the recognizer away first.
    package_->echo().waitForWindowCalls(1);
    // Completes while the recognition is still blocked, so deleting does not wait for it. The
    // manager lets go of its recognizer and the recognition keeps its own hold.
    runTask(manager->deleteModel());
    EXPECT_EQ(manager->state(), State::notDownloaded());
    EXPECT_FALSE(manager->isLoaded());

    // Must come before the task is run to its end, or the recognition would never finish.
    frontEnd.request_stop();
    const kestrune::ASRResult result = runTask(std::move(recognition));
    EXPECT_FALSE(result.text.empty());
}

TEST_F(ParakeetModelManagerTests, ARecognitionStartedDuringDeleteModelEndsCleanly) {
    placeFiles();
    const auto manager = makeManager();
    prewarm(*manager);

    QCoro::Task<> removal = manager->deleteModel();
    // Started before the removal is run to its end, so the two overlap and their order is left
    // open.
    QCoro::Task<kestrune::ASRResult> recognition =
        manager->transcribe(FrameEchoModels::rampSamples(16000), std::nullopt);
    runTask(std::move(removal));

    // Whether it ran before the recognizer was released or failed after,
    // the recognition ends with a result or an error of its own.
    try {
        const kestrune::ASRResult result = runTask(std::move(recognition));
        EXPECT_FALSE(result.text.empty());
    } catch (const std::exception& error) {
        EXPECT_STRNE(error.what(), "");
    }
    // The end is the same whichever came first. In particular, the recognition must not leave a
    // freshly loaded recognizer behind after the delete.
    EXPECT_EQ(manager->state(), State::notDownloaded());
    EXPECT_FALSE(manager->isLoaded());
    EXPECT_FALSE(std::filesystem::exists(modelFolder_));
}

} // namespace parakeetModelManagerTests
} // namespace
} // namespace velmora
