/*
 * Drives WhisperModelManager against a temporary models folder, a JSON preferences file and a
 * clock moved by hand, then reads the outcome from its getters, signals, stored keys, thrown
 * errors and log lines. One small loadable model is generated per suite and copied under catalogue
 * names; tests that need a file to be listed but not loaded write dummy bytes instead. Files and
 * stored keys go in before makeManager(), because construction already scans the folder and
 * settles the active model. Tasks are run to completion with runTask, while unloads caused by the
 * clock also need the event loop to turn. The disk space and download checks at the end are static
 * and need no manager.
 */
#include "Support/EventLoopWait.h"
#include "Support/GgmlWhisperModelWriter.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCoreTests/Engines/Whisper/GeneratedSpeechAudio.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velmora {
namespace {
namespace whisperModelManagerTests {

using namespace std::chrono_literals;

// `id` has to be a catalogue id: the lookup result is dereferenced without a check.
WhisperModel catalogued(const char* id) {
    return *WhisperModelCatalog::model(QString::fromLatin1(id));
}

QStringList ids(const QList<WhisperModel>& models) {
    QStringList list;
    for (const WhisperModel& model : models) {
        list.append(model.id);
    }
    return list;
}

// A guarded transcription that runs until the test opens its gate.
class TranscriptionGate {
public:
    // The promise is started at once so that the future counts as running when a coroutine begins
    // to await it. open() works once per gate, and the gate must outlive the await, since
    // destroying an unfinished QPromise cancels its future.
    TranscriptionGate() { promise_.start(); }
    void open() { promise_.finish(); }
    QFuture<void> future() { return promise_.future(); }

private:
    QPromise<void> promise_;
};

// Each test gets its own folder, store and clock, while the generated model is shared by the
// suite. Managers are handed a raw pointer to clock_, so they must not outlive the fixture; the
// tests keep them as locals.
class WhisperModelManagerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Generating the model once keeps the cost out of each test. Tests copy it and never write
        // to the shared file, so one test can't spoil it for the next.
        generated_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(generated_->isValid());
        dantrel::test::GgmlWhisperModelWriter().write(
            generated_->filePath(QStringLiteral("ggml-hello.bin")).toStdString());
    }
    static void TearDownTestSuite() { generated_.reset(); }

    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString modelsFolder() const { return folder_.filePath(QStringLiteral("Models")); }

    // The machine is pinned to 8 GB and 8 cores because the model picked when none is stored
    // depends on it; with the host's real figures the expected ids would vary. Each call scans the
    // folder afresh, so it also stands for a relaunch over the same files and store.
    std::unique_ptr<WhisperModelManager> makeManager() {
        WhisperModelManager::Environment environment;
        environment.defaults = store_;
        environment.modelsDirectory = modelsFolder();
        environment.clock = &clock_;
        environment.machine =
            SystemCapabilityProfile{.isAppleSilicon = true, .memoryGB = 8, .logicalCPUCount = 8};
        return std::make_unique<WhisperModelManager>(environment);
    }

    // A loadable model (the generated one that hears " hello") under the
    // catalogue name of `id`.
    void placeModel(const char* id) {
        QDir().mkpath(modelsFolder());
        const QString path = modelsFolder() + "/" + catalogued(id).name;
        // QFile::copy refuses to overwrite, so a damaged file already placed under this name has
        // to go first.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(generated_->filePath(QStringLiteral("ggml-hello.bin")), path));
    }

    // The default four bytes are enough where the file is merely listed, since listing goes by
    // name. Such a file can't be loaded; use placeModel() for that.
    void placeFile(const QString& name, const QByteArray& bytes = "ggml") {
        QDir().mkpath(modelsFolder());
        QFile file(modelsFolder() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // One burst fills the whole 24000-long clip. The generated model emits " hello" with a leading
    // space, and callers expect "hello", so the result also shows that the text comes back
    // trimmed.
    static QString decode(WhisperContext& context) {
        return context.fullTranscribe(test::toneBursts(24000, {{0, 24000}}), QStringLiteral("en"));
    }

    static inline std::unique_ptr<QTemporaryDir> generated_;
    // folder_ must stay declared before store_, whose initialiser asks it for the path of
    // defaults.json; members are initialised in declaration order.
    QTemporaryDir folder_;
    std::shared_ptr<UserDefaultsStore> store_ =
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("defaults.json")));
    dantrel::test::ManualClock clock_;
};

// Small is placed before tiny, yet tiny is listed first, so the order comes from the catalogue and
// not from file creation. The other four files are near misses: a foreign name, an uncatalogued
// .bin, a hidden partial download and a catalogue id without its .bin suffix.
TEST_F(WhisperModelManagerTest, ListsOnlyCatalogueModelFilesInCatalogueOrder) {
    placeModel("ggml-small");
    placeModel("ggml-tiny");
    placeFile(QStringLiteral("notes.txt"));
    placeFile(QStringLiteral("ggml-custom.bin"));
    placeFile(QStringLiteral(".ggml-base.bin.a1b2c3.partial"));
    placeFile(QStringLiteral("ggml-medium"));

    const auto manager = makeManager();

    EXPECT_EQ(ids(manager->downloadedModels()), QStringList({"ggml-tiny", "ggml-small"}));
    EXPECT_TRUE(manager->isDownloaded(catalogued("ggml-tiny")));
    EXPECT_FALSE(manager->isDownloaded(catalogued("ggml-base")));
    EXPECT_EQ(manager->modelPath(catalogued("ggml-small")), modelsFolder() + "/ggml-small.bin");
}

// The standard folder is the data locations' models folder, the one the
// settings open and the storage figures measure; the models an earlier
// version kept beside it are found there.
TEST_F(WhisperModelManagerTest, ModelsFolderIsTheDataLocationsOneAndIsMadeWhenMissing) {
    const QTemporaryDir dataHome;
    // The variable has to be redirected before any location is worked out, or the test would
    // create and move folders in the user's real data directory. It is declared after dataHome, so
    // it is restored before that folder is deleted.
    const dantrel::test::ScopedEnvironmentVariable data("XDG_DATA_HOME",
                                                        dataHome.path().toLocal8Bit());
    const auto files = FileOperations::standard();
    const std::filesystem::path support =
        VelmoraDataLocations::defaultApplicationSupportDirectory();
    const QString earlier = QString::fromStdString((support / "Models").string());
    ASSERT_TRUE(QDir().mkpath(earlier));
    // An empty file will do: the test follows where the file ends up and never loads it.
    QFile placed(earlier + QStringLiteral("/ggml-tiny.bin"));
    ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
    placed.close();

    // modelsDirectory is left unset here, which makes the manager fall back to the standard folder
    // instead of the fixture's one.
    WhisperModelManager::Environment environment;
    environment.defaults = store_;
    environment.fileOperations = files;
    environment.clock = &clock_;
    const WhisperModelManager standard(environment);
    const QString expected =
        QString::fromStdString(VelmoraDataLocations::resolve(files).modelsDirectory.string());
    // The earlier folder is Models directly under the support directory, the current one is
    // Dantrel/Models. By the end tiny is listed from the new place and the old folder no longer
    // exists, so the models were moved rather than copied.
    EXPECT_EQ(expected, QString::fromStdString((support / "Dantrel" / "Models").string()));
    EXPECT_EQ(standard.modelsDirectory(), expected);
    EXPECT_TRUE(QDir(expected).exists());
    EXPECT_EQ(ids(standard.downloadedModels()), QStringList({"ggml-tiny"}));
    EXPECT_FALSE(QDir(earlier).exists());

    const auto custom = makeManager();
    // The folder is removed after construction, so the modelsDirectory() call on the next line is
    // what makes it again. The existence check must therefore come after that call.
    QDir(modelsFolder()).removeRecursively();
    EXPECT_EQ(custom->modelsDirectory(), modelsFolder());
    EXPECT_TRUE(QDir(modelsFolder()).exists());
}

TEST_F(WhisperModelManagerTest, StartUpReconcilesTheStoredActiveModelWithTheFiles) {
    // One start-up: what the store and folder hold beforehand, and what the manager should settle
    // on. An empty `active` also means that the stored key must be gone, as the same value is
    // compared with both.
    struct Case {
        const char* name;
        std::optional<QString> stored;
        std::vector<const char*> files;
        std::optional<QString> backend;
        std::optional<QString> active;
        std::optional<QString> error;
    };
    const QString local = QStringLiteral("Local (whisper.cpp)");
    // When the stored model is missing, a downloaded one takes over: small wins over tiny although
    // tiny comes first in the catalogue, so the choice is not simply the first file. The no-models
    // message needs three things together: a model was stored, no file is left, and the local
    // engine is selected. Dropping the first gives the last case, and changing the third gives the
    // cloud case, both without an error.
    const Case cases[] = {
        {"stored model present",
         "ggml-small",
         {"ggml-tiny", "ggml-small"},
         local,
         "ggml-small",
         {}},
        {"stored model gone, another downloaded",
         "ggml-medium",
         {"ggml-tiny", "ggml-small"},
         local,
         "ggml-small",
         {}},
        {"stored model gone, nothing left, local engine",
         "ggml-medium",
         {},
         local,
         std::nullopt,
         WhisperModelManager::noModelsInstalledMessage()},
        {"stored model gone, nothing left, cloud engine",
         "ggml-medium",
         {},
         QStringLiteral("OpenAI"),
         std::nullopt,
         std::nullopt},
        {"nothing stored, first model picked for the machine",
         std::nullopt,
         {"ggml-small.en", "ggml-small"},
         local,
         "ggml-small",
         {}},
        {"nothing stored, nothing downloaded", std::nullopt, {}, local, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Folder and store belong to the fixture and survive from one case to the next, so both
        // are reset here. Otherwise the files or the id written back by the previous manager would
        // decide this case.
        QDir(modelsFolder()).removeRecursively();
        for (const char* id : c.files) {
            placeFile(catalogued(id).name);
        }
        store_->removeObject(QStringLiteral("activeWhisperModelId"));
        if (c.stored) {
            store_->setString(QStringLiteral("activeWhisperModelId"), *c.stored);
        }
        store_->setString(QStringLiteral("selectedBackend"), *c.backend);

        const auto manager = makeManager();

        EXPECT_EQ(manager->activeModelId(), c.active);
        EXPECT_EQ(store_->string(QStringLiteral("activeWhisperModelId")), c.active);
        EXPECT_EQ(manager->downloadError(), c.error);
    }
}

// Starts from a stored model with no files, which raises the message. The signal is connected
// after construction, so the start-up scan isn't counted. Of the two rescans, the first finds tiny
// and signals; the second finds the same list and stays silent, leaving the count at 1.
TEST_F(WhisperModelManagerTest, AModelArrivingClearsTheNoModelsMessageAndBecomesActive) {
    store_->setString(QStringLiteral("selectedBackend"), QStringLiteral("Local (whisper.cpp)"));
    store_->setString(QStringLiteral("activeWhisperModelId"), QStringLiteral("ggml-small"));
    const auto manager = makeManager();
    ASSERT_EQ(manager->downloadError(), WhisperModelManager::noModelsInstalledMessage());
    int downloadedChanges = 0;
    QObject::connect(manager.get(), &WhisperModelManager::downloadedModelsChanged,
                     [&] { ++downloadedChanges; });

    placeFile(QStringLiteral("ggml-tiny.bin"));
    manager->loadAvailableModels();
    manager->loadAvailableModels();

    EXPECT_EQ(downloadedChanges, 1);
    EXPECT_EQ(manager->downloadError(), std::nullopt);
    EXPECT_EQ(manager->activeModelId(), QStringLiteral("ggml-tiny"));
}

// Selection doesn't require the file to be there: large-v3 is accepted and stored at once, while
// tiny is the only file in the folder.
TEST_F(WhisperModelManagerTest, SelectingAModelKeepsItsIdAndLoadsNothing) {
    placeFile(QStringLiteral("ggml-tiny.bin"));
    const auto manager = makeManager();

    manager->selectModel(catalogued("ggml-large-v3"));

    EXPECT_EQ(manager->activeModelId(), QStringLiteral("ggml-large-v3"));
    EXPECT_EQ(manager->activeModel(), catalogued("ggml-large-v3"));
    EXPECT_EQ(store_->string(QStringLiteral("activeWhisperModelId")),
              QStringLiteral("ggml-large-v3"));
    EXPECT_FALSE(manager->isModelLoaded());
    // Not downloaded, so the next rescan replaces it.
    manager->loadAvailableModels();
    EXPECT_EQ(manager->activeModelId(), QStringLiteral("ggml-tiny"));
}

TEST_F(WhisperModelManagerTest, LoadsAModelOffTheMainThreadAndMakesItActive) {
    placeModel("ggml-tiny");
    placeModel("ggml-base");
    const auto manager = makeManager();
    // With nothing stored and both files present, start-up picks base. Loading tiny therefore has
    // to change the active model, which makes the later checks on the active and stored ids
    // meaningful.
    ASSERT_EQ(manager->activeModelId(), QStringLiteral("ggml-base"));
    std::vector<std::optional<QString>> loadingSeen;
    // The handler reads the property back while the signal is being delivered, so the new value
    // must be set before the signal goes out. A successful load gives exactly two entries: tiny
    // when it begins and empty when it ends.
    QObject::connect(manager.get(), &WhisperModelManager::loadingModelChanged, [&] {
        const auto& loading = manager->loadingModel();
        loadingSeen.push_back(loading ? std::optional(loading->id) : std::nullopt);
    });

    dantrel::test::runTask(manager->loadModel(catalogued("ggml-tiny")));

    EXPECT_EQ(loadingSeen, (std::vector<std::optional<QString>>{"ggml-tiny", std::nullopt}));
    EXPECT_TRUE(manager->isModelLoaded());
    EXPECT_EQ(manager->loadedModelId(), QStringLiteral("ggml-tiny"));
    EXPECT_EQ(manager->activeModelId(), QStringLiteral("ggml-tiny"));
    EXPECT_EQ(store_->string(QStringLiteral("activeWhisperModelId")), QStringLiteral("ggml-tiny"));
    const std::shared_ptr<WhisperContext> context = manager->getContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(decode(*context), QStringLiteral("hello"));
}

// Asking again for the loaded model returns the same pointer, while asking for another model loads
// that one and makes it active and stored. `tiny` is held throughout, so its address can't be
// reused and comparing it with `base` is a true test of identity.
TEST_F(WhisperModelManagerTest, ContextForAModelLoadsItOnceAndReplacesAnother) {
    placeModel("ggml-tiny");
    placeModel("ggml-base");
    const auto manager = makeManager();

    const auto tiny = dantrel::test::runTask(manager->context(catalogued("ggml-tiny")));
    EXPECT_EQ(dantrel::test::runTask(manager->context(catalogued("ggml-tiny"))), tiny);
    const auto base = dantrel::test::runTask(manager->context(catalogued("ggml-base")));

    EXPECT_NE(base, tiny);
    EXPECT_EQ(manager->loadedModelId(), QStringLiteral("ggml-base"));
    EXPECT_EQ(manager->activeModelId(), QStringLiteral("ggml-base"));
    EXPECT_EQ(store_->string(QStringLiteral("activeWhisperModelId")), QStringLiteral("ggml-base"));
    EXPECT_EQ(decode(*base), QStringLiteral("hello"));
    // The replaced context was released, though its holder still has it.
    try {
        // Sharing ownership keeps the object alive but not its decoder. A caller that holds a
        // context across a model change must be ready for contextReleased.
        decode(*tiny);
        ADD_FAILURE() << "the replaced context still decodes";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.errorCase(), WhisperError::Case::contextReleased);
    }
}

// Covers two failures that are reported differently: a missing file is named by its file name
// alone, a damaged one gives modelLoadFailed with the full path as payload. The 4096 filler bytes
// stand under a catalogue name, so the file gets as far as being opened for loading.
TEST_F(WhisperModelManagerTest, LoadingAMissingOrDamagedFileFailsWithoutLeavingAHalfLoadedState) {
    placeModel("ggml-tiny");
    placeFile(QStringLiteral("ggml-base.bin"), QByteArray(4096, '\x5a'));
    const auto manager = makeManager();

    try {
        dantrel::test::runTask(manager->loadModel(catalogued("ggml-small")));
        ADD_FAILURE() << "a missing model loaded";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Model not found: ggml-small.bin"));
    }
    // The loading marker has to be cleared on the failure path too, or the manager would look busy
    // for good.
    EXPECT_EQ(manager->loadingModel(), std::nullopt);

    dantrel::test::runTask(manager->loadModel(catalogued("ggml-tiny")));
    try {
        dantrel::test::runTask(manager->context(catalogued("ggml-base")));
        ADD_FAILURE() << "a damaged model loaded";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.errorCase(), WhisperError::Case::modelLoadFailed);
        EXPECT_EQ(error.payload(), modelsFolder() + "/ggml-base.bin");
    }
    EXPECT_EQ(manager->loadingModel(), std::nullopt);
    // The earlier context was released for the attempt: nothing is loaded.
    EXPECT_FALSE(manager->isModelLoaded());
    EXPECT_EQ(manager->loadedModelId(), std::nullopt);
    EXPECT_EQ(manager->getContext(), nullptr);
    // A load makes its model active when it succeeds. The failed attempt at base leaves tiny
    // active and loadable again, although no context is held any more.
    EXPECT_EQ(manager->activeModelId(), QStringLiteral("ggml-tiny"));
}

// Damage is recorded per model id, by a failed load of an existing file. The signal count is
// followed through the test: base fails (1), base loads from a good file (2), small fails (3),
// small is deleted (4). Loads that change nothing in the list, such as missing small or healthy
// tiny, must not signal.
TEST_F(WhisperModelManagerTest, AFileThatWouldNotLoadIsRememberedUntilItLoadsOrIsGone) {
    placeModel("ggml-tiny");
    placeFile(QStringLiteral("ggml-base.bin"), QByteArray(4096, '\x5a'));
    const auto manager = makeManager();
    int changes = 0;
    QObject::connect(manager.get(), &WhisperModelManager::damagedModelIdsChanged,
                     [&changes] { ++changes; });
    // Swallows the expected WhisperError so that the test can look at the state afterwards; an
    // exception of another type still fails the test.
    const auto load = [&](const char* id) {
        try {
            dantrel::test::runTask(manager->loadModel(catalogued(id)));
        } catch (const WhisperError&) {
        }
    };

    load("ggml-small"); // missing: not damaged
    load("ggml-base");
    EXPECT_EQ(manager->damagedModelIds(), QStringList{QStringLiteral("ggml-base")});
    EXPECT_TRUE(manager->isDamaged(catalogued("ggml-base")));
    EXPECT_EQ(changes, 1);
    // Success with one model says nothing about another, so base stays marked.
    load("ggml-tiny");
    EXPECT_EQ(manager->damagedModelIds(), QStringList{QStringLiteral("ggml-base")});

    // A good file under the damaged name loads and is no longer damaged.
    placeModel("ggml-base");
    // No recheck is made first: being marked as damaged doesn't stop an explicit load from trying
    // the file.
    load("ggml-base");
    EXPECT_TRUE(manager->damagedModelIds().isEmpty());

    // Deleting a damaged file forgets it.
    placeFile(QStringLiteral("ggml-small.bin"), QByteArray(4096, '\x5a'));
    manager->loadAvailableModels();
    load("ggml-small");
    EXPECT_EQ(manager->damagedModelIds(), QStringList{QStringLiteral("ggml-small")});
    dantrel::test::runTask(manager->deleteModel(catalogued("ggml-small")));
    EXPECT_TRUE(manager->damagedModelIds().isEmpty());
    EXPECT_EQ(changes, 4);
}

// recheckDamagedModels() can lift the mark without loading anything, but the file must have
// changed and must look like a ggml file. A changed file of plain filler bytes keeps the mark,
// even though its size went from 4096 to 8192.
TEST_F(WhisperModelManagerTest, ADamagedModelWhoseFileWasReplacedIsTriedAgainWithoutARelaunch) {
    placeFile(QStringLiteral("ggml-base.bin"), QByteArray(4096, '\x5a'));
    const auto manager = makeManager();
    const WhisperModel base = catalogued("ggml-base");
    EXPECT_THROW(dantrel::test::runTask(manager->loadModel(base)), WhisperError);
    ASSERT_TRUE(manager->isDamaged(base));

    // The same file stays damaged however often it is looked at.
    manager->recheckDamagedModels();
    manager->loadAvailableModels();
    EXPECT_TRUE(manager->isDamaged(base));

    // Another file that is no ggml file at all is as damaged.
    placeFile(QStringLiteral("ggml-base.bin"), QByteArray(8192, '\x33'));
    manager->recheckDamagedModels();
    EXPECT_TRUE(manager->isDamaged(base));

    // A good file put in its place is given its chance at the next look,
    // and loads.
    placeModel("ggml-base");
    manager->recheckDamagedModels();
    // The mark is already gone before the load, which is what lets the model be offered again
    // without a relaunch.
    EXPECT_FALSE(manager->isDamaged(base));
    dantrel::test::runTask(manager->loadModel(base));
    EXPECT_EQ(manager->loadedModelId(), QStringLiteral("ggml-base"));
}

// The wait runs from the last getContext(), not from the load. Traced on the clock: asked for at 0
// and again at 200, so the limit moves from 300 to 500; at 499 the model is still loaded and at
// 500 it goes.
TEST_F(WhisperModelManagerTest, ReleasesTheContextAfterFiveIdleMinutes) {
    placeModel("ggml-tiny");
    const auto manager = makeManager();
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.ModelManager"));
    dantrel::test::runTask(manager->loadModel(catalogued("ggml-tiny")));
    const std::shared_ptr<WhisperContext> context = manager->getContext(); // restarts the wait

    clock_.advance(200s);
    ASSERT_NE(manager->getContext(), nullptr); // and again
    clock_.advance(299s);
    EXPECT_TRUE(manager->isModelLoaded());
    clock_.advance(1s);

    // Reaching the limit only starts the unload; the event loop has to run for it to finish.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return !manager->isModelLoaded(); }));
    EXPECT_EQ(manager->loadedModelId(), std::nullopt);
    // After an idle unload getContext() gives null and does not reload. The active model is kept,
    // so a caller can load it again through context() or loadModel().
    EXPECT_EQ(manager->getContext(), nullptr);
    EXPECT_EQ(manager->activeModelId(), QStringLiteral("ggml-tiny"));
    EXPECT_TRUE(log.messages().contains({QtInfoMsg, "Auto-unloading model after inactivity"}));
    // Holding the pointer doesn't keep the model in use: the idle unload releases the context
    // under its holder.
    EXPECT_THROW(decode(*context), WhisperError);
}

TEST_F(WhisperModelManagerTest, ARunningTranscriptionPutsTheUnloadOff) {
    placeModel("ggml-tiny");
    const auto manager = makeManager();
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.ModelManager"));
    dantrel::test::runTask(manager->loadModel(catalogued("ggml-tiny")));

    TranscriptionGate gate;
    // The future is a capture, so it lives in the closure and not in the coroutine frame. The
    // closure passed in is a temporary, so the manager must keep the callable alive until its task
    // ends. The body starts right away, which is why isTranscribing() is true before the task is
    // run.
    auto transcription =
        manager->withTranscriptionActivity([future = gate.future()]() mutable -> QCoro::Task<int> {
            co_await future;
            co_return 7;
        });
    ASSERT_TRUE(manager->isTranscribing());

    // The idle limit passes while the gate is shut, and then unloadModel() is called directly.
    // Both leave the model loaded, because freeing it would pull the context away from a running
    // decode.
    clock_.advance(300s);
    dantrel::test::runTask(manager->unloadModel());
    EXPECT_TRUE(manager->isModelLoaded());
    EXPECT_TRUE(
        log.messages().contains({QtInfoMsg, "Skipping auto-unload: transcription in progress"}));

    gate.open();
    EXPECT_EQ(dantrel::test::runTask(std::move(transcription)), 7);
    EXPECT_FALSE(manager->isTranscribing());

    // Each skipped unload started the wait over.
    clock_.advance(299s);
    EXPECT_TRUE(manager->isModelLoaded());
    clock_.advance(1s);
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([&] { return !manager->isModelLoaded(); }));
}

// Activity is tracked across overlapping calls, so the flag falls when the last one ends, not the
// first. The second task ends by throwing: its exception must reach the caller, and its share of
// the activity must still be given back, or the idle unload would be held off for ever. No model
// is loaded, as the tracking doesn't depend on one.
TEST_F(WhisperModelManagerTest, TranscribingLastsUntilTheLastOfOverlappingTranscriptionsEnds) {
    const auto manager = makeManager();
    std::vector<bool> flagSeen;
    QObject::connect(manager.get(), &WhisperModelManager::isTranscribingChanged,
                     [&] { flagSeen.push_back(manager->isTranscribing()); });
    TranscriptionGate dictation;
    TranscriptionGate fileImport;

    auto first = manager->withTranscriptionActivity(
        [future = dictation.future()]() mutable -> QCoro::Task<> { co_await future; });
    auto second = manager->withTranscriptionActivity(
        [future = fileImport.future()]() mutable -> QCoro::Task<int> {
            co_await future;
            throw std::runtime_error("decoder gave up");
        });
    EXPECT_TRUE(manager->isTranscribing());

    dictation.open();
    dantrel::test::runTask(std::move(first));
    EXPECT_TRUE(manager->isTranscribing());

    fileImport.open();
    EXPECT_THROW(dantrel::test::runTask(std::move(second)), std::runtime_error);
    EXPECT_FALSE(manager->isTranscribing());
    // Two starts and two ends give two signals, since only a change of the flag is announced.
    EXPECT_EQ(flagSeen, (std::vector<bool>{true, false}));
}

// Deleting the loaded model has to release its context, remove the file, rescan and choose again,
// all by the time the task ends. With base gone the choice falls to tiny; with tiny gone as well
// there is nothing left to choose.
TEST_F(WhisperModelManagerTest, DeletingTheActiveModelUnloadsItAndLetsReconciliationChoose) {
    placeModel("ggml-tiny");
    placeModel("ggml-base");
    const auto manager = makeManager();
    dantrel::test::runTask(manager->loadModel(catalogued("ggml-base")));

    dantrel::test::runTask(manager->deleteModel(catalogued("ggml-base")));

    EXPECT_FALSE(QFile::exists(modelsFolder() + "/ggml-base.bin"));
    EXPECT_FALSE(manager->isModelLoaded());
    EXPECT_EQ(ids(manager->downloadedModels()), QStringList({"ggml-tiny"}));
    EXPECT_EQ(manager->activeModelId(), QStringLiteral("ggml-tiny"));

    dantrel::test::runTask(manager->deleteModel(catalogued("ggml-tiny")));

    EXPECT_TRUE(manager->downloadedModels().isEmpty());
    EXPECT_EQ(manager->activeModelId(), std::nullopt);
    // An invalid QVariant means the key was removed, not set to an empty string, so the next start
    // sees nothing stored.
    EXPECT_EQ(store_->object(QStringLiteral("activeWhisperModelId")), QVariant());
}

// The unload on deletion depends on the id: tiny is not the loaded model, so the context for base
// must survive and still decode.
TEST_F(WhisperModelManagerTest, DeletingAnotherModelLeavesTheLoadedOne) {
    placeModel("ggml-tiny");
    placeModel("ggml-base");
    const auto manager = makeManager();
    dantrel::test::runTask(manager->loadModel(catalogued("ggml-base")));

    dantrel::test::runTask(manager->deleteModel(catalogued("ggml-tiny")));

    EXPECT_FALSE(QFile::exists(modelsFolder() + "/ggml-tiny.bin"));
    EXPECT_TRUE(manager->isModelLoaded());
    EXPECT_EQ(decode(*manager->getContext()), QStringLiteral("hello"));
}

// The reserve is 100,000,000 bytes on top of the model: 466,000,000 needs 566,000,000 free, and
// that exact figure passes. The message leaves the reserve out and cuts to whole megabytes, so
// 565,999,999 reads as 565 MB against a need of 466 MB. When free space can't be learned, whether
// by an empty figure or an exception, the download is not held back; the exception is logged as
// critical.
TEST(WhisperModelManagerChecksTest, DiskSpaceMustCoverTheModelAndAReserve) {
    const qint64 required = 466'000'000;
    struct Case {
        const char* name;
        WhisperModelManager::FreeSpaceProbe probe;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"exactly the model and the reserve",
         [](const QString&) { return std::optional<qint64>(566'000'000); }, std::nullopt},
        {"one byte less", [](const QString&) { return std::optional<qint64>(565'999'999); },
         QStringLiteral("Not enough disk space. Need 466 MB but only 565 MB available.")},
        {"no figure", [](const QString&) { return std::optional<qint64>(); }, std::nullopt},
        {"unreadable volume",
         [](const QString&) -> std::optional<qint64> { throw std::runtime_error("no volume"); },
         std::nullopt},
    };
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.ModelManager"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WhisperModelManager::checkDiskSpace(required, QStringLiteral("/models"), c.probe),
                  c.message);
    }
    EXPECT_TRUE(log.messages().contains({QtCriticalMsg, "Could not check disk space: no volume"}));
}

class WhisperModelValidationTest : public testing::Test {
protected:
    // A sparse file of `size` bytes starting with `head`.
    QString fileOf(qint64 size, const QByteArray& head = QByteArray("lmgg")) {
        const QString path = folder_.filePath(QStringLiteral("download.partial"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(head.left(size));
        EXPECT_TRUE(file.resize(size));
        return path;
    }

    QTemporaryDir folder_;
};

// Both limits are inclusive, and one byte beyond either is refused. For 75,000,000 bytes the range
// is 67,500,000 to 82,500,000; one byte outside reads as 67 MB or 82 MB in the message, as
// megabytes are cut, not rounded.
TEST_F(WhisperModelValidationTest, AcceptsTenPercentEitherWayForEveryCatalogueSize) {
    for (const WhisperModel& model : WhisperModelCatalog::allModels()) {
        SCOPED_TRACE(model.id.toStdString());
        // Dividing before multiplying keeps to whole tenths, so a size that isn't a multiple of
        // ten has its limits worked out from the rounded-down tenth. Reordering the steps could
        // move the limits by a few bytes and break the one-byte checks.
        const qint64 lower = model.sizeBytes / 10 * 9;
        const qint64 upper = model.sizeBytes / 10 * 11;
        const QString expected = QString::number(model.sizeBytes / 1'000'000);

        EXPECT_EQ(WhisperModelManager::validateDownloadedModel(fileOf(lower), model.sizeBytes),
                  std::nullopt);
        EXPECT_EQ(WhisperModelManager::validateDownloadedModel(fileOf(upper), model.sizeBytes),
                  std::nullopt);
        EXPECT_EQ(WhisperModelManager::validateDownloadedModel(fileOf(lower - 1), model.sizeBytes),
                  "Downloaded model is too small (" + QString::number((lower - 1) / 1'000'000) +
                      " MB vs expected " + expected + " MB). The download may be incomplete.");
        EXPECT_EQ(WhisperModelManager::validateDownloadedModel(fileOf(upper + 1), model.sizeBytes),
                  "Downloaded model is unexpectedly large (" +
                      QString::number((upper + 1) / 1'000'000) + " MB vs expected " + expected +
                      " MB).");
    }
}

TEST_F(WhisperModelValidationTest, RejectsWhatIsNotAGgmlFile) {
    const QString notAModel =
        QStringLiteral("Downloaded file is not a valid Whisper model. Try downloading again.");
    struct Case {
        const char* name;
        qint64 size;
        QByteArray head;
        std::optional<QString> message;
    };
    const qint64 expected = 75'000'000;
    // Every file has exactly the expected size, so the first four bytes alone decide. They must be
    // "lmgg" on disk, the little-endian form of the ggml magic; the readable order "ggml" is
    // refused. The explicit length of 4 keeps the byte arrays to the magic itself, and an empty
    // head leaves a file of zeros.
    const Case cases[] = {
        {"ggml magic", expected, QByteArray("\x6c\x6d\x67\x67", 4), std::nullopt},
        {"magic read big-endian", expected, QByteArray("\x67\x67\x6d\x6c", 4), notAModel},
        {"an HTML page", expected, QByteArray("<!DOCTYPE html>"), notAModel},
        {"zeros", expected, QByteArray(), notAModel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WhisperModelManager::validateDownloadedModel(fileOf(c.size, c.head), expected),
                  c.message);
    }
    // A three-byte model would pass the size check, but cannot hold the magic.
    EXPECT_EQ(WhisperModelManager::validateDownloadedModel(fileOf(3, "lmg"), 3), notAModel);
    // A file that can't be read gets its own message, so it isn't mistaken for a bad download.
    EXPECT_EQ(WhisperModelManager::validateDownloadedModel(folder_.filePath("missing"), 75'000'000),
              QStringLiteral("Could not read downloaded model file."));
}

} // namespace whisperModelManagerTests
} // namespace
} // namespace velmora
