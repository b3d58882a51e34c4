/*
 * Downloads small generated models from a loopback hub through the real manager and checks what
 * ends up in the models folder, the progress, the error message and the log. The hub offers a
 * "hub" path that answers at once and a "slow" path that holds transfers part way until release()
 * is called, which lets tests act in the middle of a download. Starting and cancelling take effect
 * within the call, while transfers finish only as the event loop runs, so tests check some results
 * directly and wait for others. The suite setup must fill the shared model bytes before a fixture
 * is built, because the hub's contents are made from them.
 */
#include "Support/EventLoopWait.h"
#include "Support/GgmlWhisperModelWriter.h"
#include "Support/LogCapture.h"
#include "Support/LoopbackModelHub.h"
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCoreTests/Engines/Whisper/GeneratedSpeechAudio.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora {
namespace {
namespace whisperModelManagerDownloadTests {

using namespace std::chrono_literals;

using dantrel::test::LoopbackModelHub;

// The id must be catalogued, since the result of the lookup is dereferenced unchecked.
WhisperModel catalogued(const char* id) {
    return *WhisperModelCatalog::model(QString::fromLatin1(id));
}

// A catalogue model whose nominal size is `sizeBytes`, so small files pass.
WhisperModel sized(const char* id, qint64 sizeBytes) {
    // Changes a copy: the id, file name and address stay those of the catalogue, and only the size
    // that the download is checked against is different.
    WhisperModel model = catalogued(id);
    model.sizeBytes = sizeBytes;
    return model;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened yields an empty string,
// which then differs from the expected model.
std::string readFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Managers are local to the tests and so are destroyed before the fixture. They rely on that, as
// they hold the address of the clock and a probe that reads a member of the fixture.
class WhisperModelManagerDownloadTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("ggml-hello.bin"));
        dantrel::test::GgmlWhisperModelWriter().write(path.toStdString());
        // The bytes are kept in memory, so the folder may vanish at the end of this function.
        model_ = readFile(path);
    }

    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString modelsFolder() const { return folder_.filePath(QStringLiteral("Models")); }
    static qint64 modelSize() { return static_cast<qint64>(model_.size()); }

    // Each call makes an independent manager over the same folder and the same stored settings.
    std::unique_ptr<WhisperModelManager> makeManager(const QString& hubBase) {
        WhisperModelManager::Environment environment;
        environment.defaults = store_;
        environment.modelsDirectory = modelsFolder();
        environment.modelHubBase = hubBase;
        environment.freeSpaceProbe = [this](const QString&) {
            // Read at each check and not when the manager is made, so a test can change the free
            // space between two downloads.
            return freeSpace_;
        };
        environment.clock = &clock_;
        environment.machine =
            SystemCapabilityProfile{.isAppleSilicon = true, .memoryGB = 8, .logicalCPUCount = 8};
        return std::make_unique<WhisperModelManager>(environment);
    }

    // Everything in the models folder, hidden files included.
    QStringList modelsFolderEntries() const {
        return QDir(modelsFolder())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Only looks at whether some message is present. An older message would end the wait as well,
    // so the manager must have none when the awaited download starts.
    static bool waitForError(const WhisperModelManager& manager) {
        return dantrel::test::runEventLoopUntil(
            [&] { return manager.downloadError().has_value(); });
    }

    static inline std::string model_;
    // The base file has the right length but holds only zero bytes, so a size check alone would
    // accept it. The medium model is left out on purpose and gives a 404.
    LoopbackModelHub hub_{{
        {"ggml-tiny.bin", model_},
        {"ggml-small.bin", model_},
        {"ggml-base.bin", std::string(model_.size(), '\0')},
    }};
    QTemporaryDir folder_;
    std::shared_ptr<UserDefaultsStore> store_ =
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("defaults.json")));
    dantrel::test::ManualClock clock_;
    // 2^40 bytes, far more than any download here needs.
    std::optional<qint64> freeSpace_ = qint64(1) << 40;
};

// Follows one download from the first progress value to a transcription with the installed file.
TEST_F(WhisperModelManagerDownloadTest, InstallsAValidatedModelThatThenLoads) {
    const auto manager = makeManager(hub_.base("hub"));
    std::vector<double> progressSeen;
    QObject::connect(manager.get(), &WhisperModelManager::downloadProgressChanged, [&] {
        // The signal also fires when an entry is removed, and value() would then return 0 for the
        // absent key. Recorded, that would look like progress running backwards.
        if (manager->downloadProgress().contains("ggml-tiny")) {
            progressSeen.push_back(manager->downloadProgress().value("ggml-tiny"));
        }
    });

    // The nominal size is set to the real one; the catalogue's 75 MB would make this small file
    // count as incomplete.
    const WhisperModel tiny = sized("ggml-tiny", modelSize());
    manager->downloadModel(tiny);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return manager->isDownloaded(tiny); }));

    EXPECT_EQ(modelsFolderEntries(), QStringList({"ggml-tiny.bin"}));
    EXPECT_EQ(readFile(modelsFolder() + "/ggml-tiny.bin"), model_);
    EXPECT_EQ(manager->downloadError(), std::nullopt);
    // Nothing was selected before, so the first installed model becomes the active one.
    EXPECT_EQ(manager->activeModelId(), QStringLiteral("ggml-tiny"));
    ASSERT_GE(progressSeen.size(), 2U);
    EXPECT_EQ(progressSeen.front(), 0.0);
    EXPECT_EQ(progressSeen.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(progressSeen.begin(), progressSeen.end()));

    // The finished progress stays at 1 for a second.
    clock_.advance(999ms);
    EXPECT_EQ(manager->downloadProgress().value("ggml-tiny"), 1.0);
    clock_.advance(1ms);
    EXPECT_FALSE(manager->downloadProgress().contains("ggml-tiny"));

    // Loading by the plain catalogue entry works although its size does not match the file: size
    // is a matter for the download and not for loading.
    const auto context = dantrel::test::runTask(manager->context(catalogued("ggml-tiny")));
    EXPECT_EQ(context->fullTranscribe(test::toneBursts(24000, {{0, 24000}}), QStringLiteral("en")),
              QStringLiteral("hello"));
}

// Stops a transfer half way and checks that neither the folder nor a rescan offers the unfinished
// model.
TEST_F(WhisperModelManagerDownloadTest, AFileInTransitStaysOutOfSightOfTheModelList) {
    const auto manager = makeManager(hub_.base("slow"));
    const WhisperModel tiny = sized("ggml-tiny", modelSize());

    manager->downloadModel(tiny);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return manager->downloadProgress().value("ggml-tiny") >= 0.5; }));

    EXPECT_LT(manager->downloadProgress().value("ggml-tiny"), 1.0);
    // Nothing under the model's name: the file being written has no name
    // yet, or a hidden one.
    for (const QString& entry : modelsFolderEntries()) {
        EXPECT_TRUE(entry.startsWith(".ggml-tiny.bin.")) << entry.toStdString();
    }
    // A rescan in the middle of the transfer is the risky moment: a partial file under its final
    // name would be listed as downloaded here.
    manager->loadAvailableModels();
    EXPECT_TRUE(manager->downloadedModels().isEmpty());

    hub_.release();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return manager->isDownloaded(tiny); }));
    EXPECT_EQ(modelsFolderEntries(), QStringList({"ggml-tiny.bin"}));
}

TEST_F(WhisperModelManagerDownloadTest, CancellingDropsTheProgressAtOnceAndLeavesNothingBehind) {
    const auto manager = makeManager(hub_.base("slow"));
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.ModelManager"));
    const WhisperModel tiny = sized("ggml-tiny", modelSize());
    manager->downloadModel(tiny);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return manager->downloadProgress().value("ggml-tiny") > 0.0; }));

    // The next check runs before the event loop does, so the progress entry has to go within this
    // call and not when the transfer winds down.
    manager->cancelDownload(tiny);

    EXPECT_FALSE(manager->downloadProgress().contains("ggml-tiny"));
    // The stopped transfer ends without reporting a failure nobody had.
    EXPECT_FALSE(dantrel::test::runEventLoopUntil(
        [&] { return manager->downloadError().has_value(); }, 300ms));
    EXPECT_TRUE(log.messages().isEmpty());
    EXPECT_TRUE(modelsFolderEntries().isEmpty());
    EXPECT_FALSE(manager->downloadProgress().contains("ggml-tiny"));

    // The model can be fetched again.
    hub_.release();
    manager->downloadModel(tiny);
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([&] { return manager->isDownloaded(tiny); }));
}

TEST_F(WhisperModelManagerDownloadTest, DownloadsRunOnePerModelAndSeveralModelsAtOnce) {
    const auto manager = makeManager(hub_.base("slow"));
    const WhisperModel tiny = sized("ggml-tiny", modelSize());
    const WhisperModel small = sized("ggml-small", modelSize());
    manager->downloadModel(tiny);
    manager->downloadModel(small);
    // The hub holds both transfers, so progress above zero on both means that they run side by
    // side.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] {
        return manager->downloadProgress().value("ggml-tiny") > 0.0 &&
               manager->downloadProgress().value("ggml-small") > 0.0;
    }));

    // A blocked download leaves a message that a repeated start must not clear.
    freeSpace_ = 0;
    manager->downloadModel(catalogued("ggml-base"));
    const std::optional<QString> blocked = manager->downloadError();
    ASSERT_TRUE(blocked.has_value());
    freeSpace_ = qint64(1) << 40;
    // A real new start would clear the message, as the retry after a failure does. That it stays
    // shows that the second request for a running download is ignored.
    manager->downloadModel(tiny);
    EXPECT_EQ(manager->downloadError(), blocked);

    // The active model's download is still running: it stays active.
    manager->selectModel(small);
    EXPECT_EQ(manager->reconcileActiveModelSelection(), ActiveModelReconciliation::Outcome::keep());

    hub_.release();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return manager->isDownloaded(tiny) && manager->isDownloaded(small); }));
    EXPECT_EQ(modelsFolderEntries(), QStringList({"ggml-small.bin", "ggml-tiny.bin"}));
    // Both models are installed now, and neither one finishing has moved the selection away from
    // the user's choice.
    EXPECT_EQ(manager->activeModelId(), QStringLiteral("ggml-small"));
}

// Five different failures must each give their own message and leave no file behind, hidden or
// not, and no progress entry.
TEST_F(WhisperModelManagerDownloadTest, AFailedDownloadLeavesTheModelsFolderUnchanged) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port is read before closing, since a closed server reports port 0. The system picked the
    // port, and after close() nothing listens on it.
    const QString closedBase = QStringLiteral("http://127.0.0.1:%1/hub").arg(closed.serverPort());
    closed.close();

    struct Case {
        const char* name;
        QString hubBase;
        WhisperModel model;
        QString message;
        bool logsValidation;
        // The hub was never reached: what the user can fix by going online.
        bool needsNetwork = false;
    };
    // Sizes in the messages are bytes divided by 1'000'000 with the fraction dropped. Failures of
    // the file itself are logged with a prefix, while failures of the transfer are logged with the
    // message alone. Only the refused connection counts as a network problem; a 404 proves that
    // the hub was reached.
    const Case cases[] = {
        {"right size without the ggml magic", hub_.base("hub"), sized("ggml-base", modelSize()),
         "Downloaded file is not a valid Whisper model. Try downloading again.", true},
        {"not on the hub", hub_.base("hub"), sized("ggml-medium", 75'000'000),
         "Download failed for Medium: server replied 404 Not Found", false},
        {"far smaller than announced", hub_.base("hub"), sized("ggml-tiny", 75'000'000),
         "Downloaded model is too small (" + QString::number(modelSize() / 1'000'000) +
             " MB vs expected 75 MB). The download may be incomplete.",
         true},
        {"far larger than announced", hub_.base("hub"), sized("ggml-tiny", 1'000'000),
         "Downloaded model is unexpectedly large (" + QString::number(modelSize() / 1'000'000) +
             " MB vs expected 1 MB).",
         true},
        {"nobody listening", closedBase, sized("ggml-tiny", modelSize()),
         "Download failed for Tiny: Connection refused", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager per case starts without a message, so the wait below cannot end on the
        // failure of the case before.
        const auto manager = makeManager(c.hubBase);
        const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.ModelManager"));

        manager->downloadModel(c.model);
        ASSERT_TRUE(waitForError(*manager));

        EXPECT_EQ(manager->downloadError(), c.message);
        EXPECT_EQ(manager->downloadErrorNeedsNetwork(), c.needsNetwork);
        EXPECT_TRUE(manager->downloadProgress().isEmpty());
        EXPECT_TRUE(modelsFolderEntries().isEmpty());
        EXPECT_TRUE(manager->downloadedModels().isEmpty());
        const auto logged = c.logsValidation ? "Model validation failed: " + c.message : c.message;
        EXPECT_TRUE(log.messages().contains({QtCriticalMsg, logged}));

        // A retry starts clean: the message and its cause go together.
        manager->downloadModel(c.model);
        EXPECT_EQ(manager->downloadError(), std::nullopt);
        EXPECT_FALSE(manager->downloadErrorNeedsNetwork());
        // Stops the retry before the manager goes out of scope; it was started only to see the
        // message cleared.
        manager->cancelDownload(c.model);
    }
}

TEST_F(WhisperModelManagerDownloadTest, NotEnoughFreeSpaceBlocksTheDownload) {
    const auto manager = makeManager(hub_.base("hub"));
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.ModelManager"));
    const WhisperModel tiny = sized("ggml-tiny", modelSize());
    // A download must leave 100'000'000 bytes over, but the message names the model's size alone
    // as the need. A model of 2'000'000 bytes with one byte too little would read "Need 2 MB but
    // only 101 MB available."
    const QString message = "Not enough disk space. Need " +
                            QString::number(modelSize() / 1'000'000) + " MB but only " +
                            QString::number((modelSize() + 99'999'999) / 1'000'000) +
                            " MB available.";

    // One byte below the limit. The refusal is complete when downloadModel returns, so the checks
    // follow without running the event loop.
    freeSpace_ = modelSize() + 100'000'000 - 1;
    manager->downloadModel(tiny);

    EXPECT_EQ(manager->downloadError(), message);
    EXPECT_TRUE(manager->downloadProgress().isEmpty());
    EXPECT_TRUE(
        log.messages().contains({QtCriticalMsg, "Download blocked for ggml-tiny.bin: " + message}));

    // Exactly the limit is enough, and starting again also clears the earlier message.
    freeSpace_ = modelSize() + 100'000'000;
    manager->downloadModel(tiny);
    EXPECT_EQ(manager->downloadError(), std::nullopt);
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([&] { return manager->isDownloaded(tiny); }));
}

TEST_F(WhisperModelManagerDownloadTest, AFileThatCannotBeReplacedIsReportedAndCleanedUp) {
    // A folder of the model's name that is not empty cannot be removed.
    ASSERT_TRUE(QDir().mkpath(modelsFolder() + "/ggml-tiny.bin/inside"));
    const auto manager = makeManager(hub_.base("hub"));
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.ModelManager"));

    // The transfer and the validation succeed; the failure comes only when the finished file is to
    // take its final name.
    manager->downloadModel(sized("ggml-tiny", modelSize()));
    ASSERT_TRUE(waitForError(*manager));

    // Only the fixed beginning is compared, and the reason that follows it is left open.
    EXPECT_TRUE(manager->downloadError()->startsWith("Failed to save Tiny: "));
    // The one entry is the folder that was there before, so the downloaded data has been removed.
    EXPECT_EQ(modelsFolderEntries(), QStringList({"ggml-tiny.bin"}));
    EXPECT_TRUE(manager->downloadProgress().isEmpty());
    const auto messages = log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const auto& entry) {
        return entry.first == QtCriticalMsg &&
               entry.second.startsWith("Failed to save model ggml-tiny.bin: ");
    }));
}

// A model file the user put into the folder is found without a relaunch,
// and a download of it fetches nothing: nothing listens on the hub here, so
// a fetch would fail. A file that is no valid model, or the damaged one, is
// fetched again.
TEST_F(WhisperModelManagerDownloadTest, AModelFilePutIntoTheFolderIsTakenInInsteadOfFetched) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedBase = QStringLiteral("http://127.0.0.1:%1/hub").arg(closed.serverPort());
    closed.close();
    const WhisperModel tiny = sized("ggml-tiny", modelSize());
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before the folder is scanned.
    const auto place = [&](const std::string& bytes) {
        ASSERT_TRUE(QDir().mkpath(modelsFolder()));
        std::ofstream(modelsFolder().toStdString() + "/ggml-tiny.bin", std::ios::binary) << bytes;
    };

    struct Case {
        const char* name;
        std::string bytes;
        // whisper.cpp failed to load the file before the download.
        bool damaged = false;
        // Whether pressing download starts a real transfer and does not accept the file that is
        // there.
        bool fetched = false;
    };
    std::string unloadable = model_;
    // Keeps the length and the first four bytes and blanks the rest. Such a file passes the checks
    // made before loading and is found out only when whisper.cpp tries to load it.
    std::fill(unloadable.begin() + 4, unloadable.end(), '\0');
    const Case cases[] = {
        {"a valid model", model_},
        {"a file far too small", model_.substr(0, model_.size() / 4), false, true},
        {"the model that would not load", unloadable, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(modelsFolder()).removeRecursively();
        const auto manager = makeManager(closedBase);
        // Leaves an error on show before the actual step, so that the valid model can prove that
        // taking in a file clears it.
        manager->downloadModel(sized("ggml-small", modelSize()));
        ASSERT_TRUE(waitForError(*manager)) << "an earlier failure is on show";

        place(c.bytes);
        // Connected after the file is placed, so the count covers only what the refresh calls do.
        int listChanges = 0;
        QObject::connect(manager.get(), &WhisperModelManager::downloadedModelsChanged,
                         [&] { ++listChanges; });
        manager->refreshFromFolder();
        EXPECT_EQ(listChanges, 1) << "shown again, the list finds the file";
        // The scan goes by the file name: the file that is far too small is listed as downloaded
        // too, and its size matters only when a download is requested.
        EXPECT_TRUE(manager->isDownloaded(tiny));
        if (c.damaged) {
            // The failed load is what marks the model as damaged. Until then the manager cannot
            // tell this file from a good one.
            EXPECT_ANY_THROW(dantrel::test::runTask(manager->loadModel(tiny)));
            ASSERT_TRUE(manager->isDamaged(tiny));
        }
        manager->refreshFromFolder();
        EXPECT_EQ(listChanges, 1) << "an unchanged folder changes nothing";

        manager->downloadModel(tiny);
        // The progress entry appears within the call when a transfer starts, so its presence tells
        // a fetch from an accepted file without waiting for the network.
        EXPECT_EQ(manager->downloadProgress().contains(tiny.id), c.fetched);
        if (c.fetched) {
            // Nothing answers at that address, so the attempt is stopped here and not left to
            // fail.
            manager->cancelDownload(tiny);
            continue;
        }
        EXPECT_EQ(manager->downloadError(), std::nullopt) << "the press succeeded";
        EXPECT_EQ(manager->activeModelId(), tiny.id);
        // The user's file is used as it is, neither rewritten nor removed.
        EXPECT_EQ(readFile(modelsFolder() + "/ggml-tiny.bin"), model_);
    }
}

} // namespace whisperModelManagerDownloadTests
} // namespace
} // namespace velmora
