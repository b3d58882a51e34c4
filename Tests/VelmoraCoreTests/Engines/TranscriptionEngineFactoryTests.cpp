/*
 * Tests the factory that tells whether a backend can run and builds the engine for it. The fixture
 * owns real model, key and account services over temporary or in-memory storage, and its helpers
 * supply one requirement at a time. Readiness is then followed in both directions: from nothing
 * present to all present, and back as each thing is taken away. The factory is rebuilt for nearly
 * every question, so what carries over between checks lives in the fixture's services. The last
 * test leaves services out on purpose to see where that is noticed.
 */
#include "Support/GgmlWhisperModelWriter.h"
#include "Support/RunTask.h"
#include "Support/WavFileWriter.h"
#include "VelmoraCore/Account/AccountKeychainStore.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Engines/TranscriptionEngineFactory.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCoreTests/Account/MemoryKeychain.h"
#include "VelmoraCoreTests/Account/TaskProbe.h"
#include "VelmoraCoreTests/Enhancement/LoopbackProviderServer.h"
#include "VelmoraCoreTests/Enhancement/ProviderTestHarness.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

namespace velmora {
namespace {
namespace transcriptionEngineFactoryTests {

namespace fs = std::filesystem;
using Backend = TranscriptionBackend;
using Readiness = TranscriptionEngineReadiness;

// Serves as the cached account in the keychain. With the service out of reach, this stored copy is
// what the restored session has to take its account from.
const Account ada{.userID = "u1", .email = "ada@example.com", .displayName = "Ada"};

// Every service of the factory over a temporary folder: Whisper models,
// the Parakeet model folder, keys and the account session in memory, the
// hosted service at an address where nothing listens.
class TranscriptionEngineFactoryTest : public testing::Test {
protected:
    // Runs after the fields below are built, so the folder and the preferences are ready for use.
    // Consent for sending audio to the hosted service is recorded here, in the same preferences
    // the factory reads, which keeps it constant across the tests.
    TranscriptionEngineFactoryTest() {
        WhisperModelManager::Environment models;
        models.defaults = harness_.defaults;
        models.modelsDirectory = folder_.filePath(QStringLiteral("Whisper"));
        models.clock = &harness_.clock;
        whisper_ = std::make_unique<WhisperModelManager>(models);
        CloudProviderConsent(AppPreferences(harness_.defaults))
            .acknowledge(CloudProviderConsent::dantrelCloudProviderID,
                         CloudProviderConsent::ContentType::transcriptionAudio);
    }

    // Each call returns a new factory with its own circuit breaker, while the services behind the
    // pointers are shared. Those belong to the fixture, so a factory must not outlive the test.
    // The flag stands in for the processor check, which lets a test pose as a machine without
    // on-device support.
    TranscriptionEngineFactory factory(bool runsOnDeviceModels = true) {
        return TranscriptionEngineFactory({
            .whisperModels = whisper_.get(),
            .parakeetModels = &parakeet_,
            .apiKeys = &keys_,
            .circuitBreaker =
                std::make_shared<CloudProviderCircuitBreaker>(5, 60.0, harness_.clock),
            .accounts = [this]() -> AccountManager& { return accounts_; },
            .transport = &harness_.transport,
            .preferences = AppPreferences(harness_.defaults),
            .clock = &harness_.clock,
            .runsOnDeviceModels = [runsOnDeviceModels] { return runsOnDeviceModels; },
        });
    }

    // The order matters: the folder must exist before the file is written, the manager has to scan
    // it before it knows the model, and only then can a model be made active. The file name comes
    // from the catalogue entry, so the scan can match it.
    void placeWhisperModel() {
        QDir().mkpath(folder_.filePath(QStringLiteral("Whisper")));
        dantrel::test::GgmlWhisperModelWriter().write(
            folder_
                .filePath(QStringLiteral("Whisper/") +
                          WhisperModelCatalog::model(QStringLiteral("ggml-base"))->name)
                .toStdString());
        whisper_->loadAvailableModels();
        whisper_->reconcileActiveModelSelection();
    }

    // The complete file set, empty files being enough to count.
    void placeParakeetFiles() const {
        const fs::path model = parakeet_.modelFolder();
        for (const char* part : {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
                                 "JointDecisionv3.mlmodelc"}) {
            // std::ofstream creates no folders, so each part's folder has to exist before its file
            // is opened. The first pass also creates the model folder itself, which the vocabulary
            // file after the loop needs.
            fs::create_directories(model / part);
            std::ofstream(model / part / "model.pt");
        }
        std::ofstream(model / "parakeet_vocab.json");
    }

    void storeKeys() const {
        for (const CloudProvider provider : allCloudProviders) {
            keys_.setAPIKey(QStringLiteral("sk-test"), provider);
        }
    }

    // A stored session restored while the service is out of reach: signed
    // in with the cached account.
    void signIn() {
        // Both entries are put in place before the restore starts: the token that makes it a
        // session and the account to show for it.
        accountKeychain_.put(AccountKeychainStore::currentService, QStringLiteral("refreshToken"),
                             "R1");
        accountKeychain_.put(AccountKeychainStore::currentService, QStringLiteral("account"),
                             ada.encode());
        test::TaskProbe<void> restoring(accounts_.restore());
        // A failing ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE so that they stop too.
        ASSERT_TRUE(restoring.waitForEnd());
        ASSERT_TRUE(accounts_.currentAccount().has_value());
    }

    fs::path audioFile() const {
        const fs::path file = fs::path(folder_.path().toStdString()) / "tone.wav";
        // One second of a constant level, so the recording itself is present and not empty when an
        // engine is expected to fail for lack of a model, key or account.
        dantrel::test::writeWavFile(file,
                                    dantrel::test::WavAudio{16000, 1, std::vector(16000, 0.1F)});
        return file;
    }

    // Fields are built in this order and destroyed in reverse. The folder and the harness come
    // first because the later services take paths, preferences, transport and clock from them, and
    // each keychain precedes the service that uses it.
    QTemporaryDir folder_;
    test::ProviderTestHarness harness_;
    std::unique_ptr<WhisperModelManager> whisper_;
    ParakeetModelManager parakeet_{ParakeetModelManager::Environment{
        .modelsRoot = fs::path(folder_.filePath(QStringLiteral("Kestrune")).toStdString())}};
    test::MemoryKeychain keyKeychain_;
    APIKeyManager keys_{keyKeychain_.client(), AppPreferences(harness_.defaults)};
    // Kept apart from the keychain for provider keys, so signing out and deleting a key work on
    // different stores.
    test::MemoryKeychain accountKeychain_;
    AccountManager accounts_{AccountKeychainStore(accountKeychain_.client()),
                             AppPreferences(harness_.defaults), harness_.transport, harness_.clock,
                             QUrl(test::LoopbackProviderServer::closedOrigin())};
};

TEST_F(TranscriptionEngineFactoryTest, EveryBackendIsReadyOnlyWithWhatItNeeds) {
    struct Row {
        Backend backend;
        Readiness missing;
        // The error its engine reports while it is not ready.
        TranscriptionError error;
    };
    // What each backend lacks in a fresh fixture. The platform recognizer is the exception: it is
    // unavailable rather than missing something, and the second pass expects no change for it.
    const Row rows[] = {
        {Backend::whisperLocal, Readiness::modelMissing,
         TranscriptionError::transcriptionFailed(
             QString::fromUtf8(WhisperLocalEngine::noActiveModelMessage))},
        {Backend::parakeet, Readiness::modelMissing,
         TranscriptionError::parakeetModelNotDownloaded()},
        {Backend::cloudOpenAI, Readiness::keyMissing, TranscriptionError::missingAPIKey()},
        {Backend::cloudDeepgram, Readiness::keyMissing, TranscriptionError::missingAPIKey()},
        {Backend::cloudGroq, Readiness::keyMissing, TranscriptionError::missingAPIKey()},
        {Backend::dantrelCloud, Readiness::signedOut, TranscriptionError::notSignedIn()},
        {Backend::appleSpeech, Readiness::unavailable,
         TranscriptionError::transcriptionFailed(
             QStringLiteral("The platform speech recognizer is not available on Linux."))},
    };
    const fs::path file = audioFile();
    for (const Row& row : rows) {
        SCOPED_TRACE(toRawValue(row.backend).toStdString());
        EXPECT_EQ(factory().readiness(row.backend), row.missing);
        // An engine is handed out even when its backend is not ready; the lack is reported only
        // when it transcribes. The factory here is a temporary that is gone by the next statement,
        // so the engine has to work without it.
        const std::unique_ptr<TranscriptionEngine> engine = factory().makeEngine(row.backend);
        ASSERT_NE(engine, nullptr);
        try {
            dantrel::test::runTask(engine->transcribe(file, std::nullopt, {}));
            ADD_FAILURE() << "a backend that is not ready transcribed";
        } catch (const TranscriptionError& error) {
            EXPECT_EQ(error, row.error);
        }
    }

    placeWhisperModel();
    placeParakeetFiles();
    storeKeys();
    ASSERT_NO_FATAL_FAILURE(signIn());
    for (const Row& row : rows) {
        SCOPED_TRACE(toRawValue(row.backend).toStdString());
        EXPECT_EQ(factory().readiness(row.backend),
                  row.backend == Backend::appleSpeech ? Readiness::unavailable : Readiness::ready);
    }
    EXPECT_TRUE(factory().parakeetAvailable());

    // A processor without the on-device runtime never runs Parakeet, even
    // with its files present.
    EXPECT_EQ(factory(false).readiness(Backend::parakeet), Readiness::unavailable);
    EXPECT_FALSE(factory(false).parakeetAvailable());
    EXPECT_TRUE(factory(false).parakeetModelDownloaded());

    // Removing the Parakeet folder is seen at the next question.
    fs::remove_all(parakeet_.modelFolder());
    EXPECT_EQ(factory().readiness(Backend::parakeet), Readiness::modelMissing);
}

TEST_F(TranscriptionEngineFactoryTest, EachBackendIsNoLongerReadyOnceWhatItNeedsIsGone) {
    placeWhisperModel();
    placeParakeetFiles();
    storeKeys();
    ASSERT_NO_FATAL_FAILURE(signIn());
    struct Row {
        const char* taken;
        std::function<void()> take;
        Backend backend;
        Readiness missing;
    };
    // The platform recognizer has no row because it is never ready, so there is nothing to take
    // from it. The actions run in this order and are not undone.
    const Row rows[] = {
        {"the Whisper model, deleted in the models settings",
         [this] { dantrel::test::runTask(whisper_->deleteModel(*whisper_->activeModel())); },
         Backend::whisperLocal, Readiness::modelMissing},
        {"one part of the Parakeet model",
         [this] { fs::remove_all(parakeet_.modelFolder() / "Encoder.mlmodelc"); },
         Backend::parakeet, Readiness::modelMissing},
        {"Groq's key", [this] { keys_.deleteAPIKey(CloudProvider::groq); }, Backend::cloudGroq,
         Readiness::keyMissing},
        {"OpenAI's key", [this] { keys_.deleteAPIKey(CloudProvider::openAI); },
         Backend::cloudOpenAI, Readiness::keyMissing},
        {"Deepgram's key", [this] { keys_.deleteAPIKey(CloudProvider::deepgram); },
         Backend::cloudDeepgram, Readiness::keyMissing},
        {"the account, signed out",
         [this] {
             test::TaskProbe<void> signingOut(accounts_.signOut());
             ASSERT_TRUE(signingOut.waitForEnd());
         },
         Backend::dantrelCloud, Readiness::signedOut},
    };
    // Each loss touches its own backend alone: those taken before stay
    // missing, those after stay ready.
    std::vector<const Row*> taken;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.taken);
        row.take();
        // Recorded before the inner loop, so the current row already counts as gone. After the
        // first round one backend is missing and five are ready; after the sixth all six are
        // missing.
        taken.push_back(&row);
        for (const Row& other : rows) {
            // Rows are recognised by address, which works because both loops walk the same array
            // by reference.
            const bool gone = std::find(taken.begin(), taken.end(), &other) != taken.end();
            EXPECT_EQ(factory().readiness(other.backend), gone ? other.missing : Readiness::ready)
                << toRawValue(other.backend).toStdString();
        }
    }
    EXPECT_FALSE(factory().parakeetAvailable());
}

// No model is placed in this test, so whether a preview exists depends on the backend alone and
// not on its readiness.
TEST_F(TranscriptionEngineFactoryTest, OnlyParakeetBringsItsOwnLivePreview) {
    for (const Backend backend : allTranscriptionBackends) {
        SCOPED_TRACE(toRawValue(backend).toStdString());
        EXPECT_EQ(factory().streamingTranscriber(backend).has_value(),
                  backend == Backend::parakeet);
    }
    // Without its model the preview's window fails as the recognizer does.
    const std::optional<StreamingTranscriber> preview =
        factory().streamingTranscriber(Backend::parakeet);
    // One second of silence is enough, as the missing model is expected to end the call with an
    // error and not with an empty text.
    EXPECT_THROW(dantrel::test::runTask((*preview)(std::vector(16000, 0.0F), {})),
                 TranscriptionError);
}

// A factory built over the model managers alone, as the speech settings
// build theirs: what needs only those answers, and every engine that needs a
// service it was not given fails loudly instead of reaching another one.
TEST_F(TranscriptionEngineFactoryTest, AServiceLeftOutFailsLoudlyWhereItIsNeeded) {
    const TranscriptionEngineFactory models({
        .whisperModels = whisper_.get(),
        .parakeetModels = &parakeet_,
        .runsOnDeviceModels = [] { return true; },
    });
    // Both answers need only the model managers and the processor check. No model was placed, so
    // this is an ordinary "missing" and not an exception.
    EXPECT_EQ(models.readiness(Backend::whisperLocal), Readiness::modelMissing);
    EXPECT_EQ(models.readiness(Backend::parakeet), Readiness::modelMissing);
    for (const Backend backend : {Backend::whisperLocal, Backend::parakeet, Backend::cloudOpenAI,
                                  Backend::cloudDeepgram, Backend::cloudGroq,
                                  Backend::dantrelCloud}) {
        SCOPED_TRACE(toRawValue(backend).toStdString());
        // Whisper and Parakeet are in this list although their readiness was just answered:
        // building an engine asks for more than the question does.
        EXPECT_THROW(models.makeEngine(backend), std::logic_error);
    }
    for (const Backend backend : {Backend::cloudOpenAI, Backend::dantrelCloud}) {
        SCOPED_TRACE(toRawValue(backend).toStdString());
        // For these two even the question needs a service that was left out: the key store for
        // OpenAI and the account for the hosted backend.
        EXPECT_THROW(models.readiness(backend), std::logic_error);
    }
}

} // namespace transcriptionEngineFactoryTests
} // namespace
} // namespace velmora
