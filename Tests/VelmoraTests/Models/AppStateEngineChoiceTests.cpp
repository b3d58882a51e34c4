/*
 * Checks which engine a dictation ends up with: a stored preference is restored, resolved to a
 * backend against keys, models and settings, and the backend then yields the engine that is handed
 * a sound file. The fixture's harness holds the settings, the keychain, the models and the state,
 * and whatever is stored before makeState() is what restoring sees. Choices are read from the
 * state and often again from reopened settings, to show that they were written. Engines run
 * against local servers or up to the error they refuse with. Further tests cover the fallback
 * message, the check before a recording and the settings texts.
 */
#include "AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/RawHttpRecorder.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Dictation/EngineFallbackNotice.h"
#include "VelmoraCore/Dictation/LocalModelRecordingPreflight.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace velmora {
namespace {
namespace appStateEngineChoiceTests {

using dantrel::test::runTask;
using test::LoopbackProviderServer;
using Keys = AppPreferencesKeys;
using Backend = TranscriptionBackend;
using Preference = TranscriptionEnginePreference;

// Written out instead of taken from toRawValue(), so that a changed spelling, which would orphan
// stored settings, makes a test fail.
const QString whisperRaw = QStringLiteral("Local (whisper.cpp)");

// The tiny model rates 0.55, below the automatic threshold; base rates 0.70.
const QString tiny = QStringLiteral("ggml-tiny");
const QString base = QStringLiteral("ggml-base");

// Gives the error that the body threw, or nothing if it finished. An exception of another type
// passes through and fails the test.
template <typename Body>
std::optional<TranscriptionError> transcriptionErrorOf(Body body) {
    try {
        body();
    } catch (const TranscriptionError& error) {
        return error;
    }
    return std::nullopt;
}

class AppStateEngineChoiceTest : public testing::Test {
protected:
    // Needs makeState() first. The reference ends when harness_.state is reset, so the tests ask
    // for it anew each time.
    AppState& state() { return *harness_.state; }
    QString stored(QLatin1StringView key) const {
        return harness_.reopenedSettings()->string(key).value_or(QStringLiteral("<none>"));
    }

    test::AppStateHarness harness_;
};

// Restoring at construction

TEST_F(AppStateEngineChoiceTest, ConstructionRestoresResolvesAndStoresBothIdentities) {
    // An empty optional means that the setting is absent or that no key is stored.
    struct Case {
        const char* name;
        std::optional<QString> storedPreference;
        std::optional<QString> storedBackend;
        std::optional<CloudProvider> key;
        Preference preference;
        Backend backend;
    };
    // A missing key changes only the backend: a Groq preference with just an OpenAI key stays Groq
    // and runs on Whisper. A recognizer that cannot exist here changes the preference itself, to
    // automatic. Parakeet without its model keeps both, so its absence shows only when the engine
    // is used.
    const Case cases[] = {
        {"nothing stored", {}, {}, {}, Preference::automatic, Backend::whisperLocal},
        {"legacy OpenAI backend without a key",
         {},
         QStringLiteral("OpenAI"),
         {},
         Preference::openAI,
         Backend::whisperLocal},
        {"legacy OpenAI backend with a key",
         {},
         QStringLiteral("OpenAI"),
         CloudProvider::openAI,
         Preference::openAI,
         Backend::cloudOpenAI},
        {"Groq preference with only an OpenAI key",
         QStringLiteral("Groq"),
         {},
         CloudProvider::openAI,
         Preference::groq,
         Backend::whisperLocal},
        {"Deepgram with its key",
         QStringLiteral("Deepgram"),
         {},
         CloudProvider::deepgram,
         Preference::deepgram,
         Backend::cloudDeepgram},
        {"unknown raw values",
         QStringLiteral("Turbo Engine"),
         QStringLiteral("Banana"),
         {},
         Preference::automatic,
         Backend::whisperLocal},
        {"platform recognizer unavailable here",
         QStringLiteral("Apple Speech"),
         {},
         {},
         Preference::automatic,
         Backend::whisperLocal},
        {"hosted service",
         QStringLiteral("Dantrel Cloud"),
         {},
         {},
         Preference::dantrel,
         Backend::dantrelCloud},
        {"Parakeet without its model",
         QStringLiteral("Parakeet"),
         {},
         {},
         Preference::parakeet,
         Backend::parakeet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old state goes first, because a living one would react to the keys and settings
        // being changed for the next case.
        harness_.state.reset();
        harness_.removeKeys();
        // Passing an empty optional also clears what the case before had stored.
        harness_.preferences.setTranscriptionEnginePreference(c.storedPreference);
        harness_.preferences.setSelectedBackend(c.storedBackend);
        if (c.key) {
            harness_.storeKey(*c.key);
        }
        harness_.makeState();
        EXPECT_EQ(state().enginePreference(), c.preference);
        EXPECT_EQ(state().selectedBackend(), c.backend);
        // The resolved values are written back, so an unknown entry such as "Banana" is replaced
        // by Whisper's own raw value.
        EXPECT_EQ(stored(Keys::transcriptionEnginePreference), toRawValue(c.preference));
        EXPECT_EQ(stored(Keys::selectedBackend), toRawValue(c.backend));
    }
}

TEST_F(AppStateEngineChoiceTest, TheStoredCloudModelsAreRestoredAndABrokenMapReadsAsNone) {
    // The map goes from a provider's raw name to a model name and is stored as JSON.
    harness_.defaults->setData(Keys::selectedCloudModels, R"({"Groq":"whisper-large-v3"})");
    harness_.makeState();
    EXPECT_EQ(
        state().selectedCloudModel(),
        (AppState::CloudModelMap{{QStringLiteral("Groq"), QStringLiteral("whisper-large-v3")}}));
    EXPECT_EQ(state().engineChoice().cloudModel(CloudProvider::groq),
              QStringLiteral("whisper-large-v3"));

    harness_.state.reset();
    // Unreadable JSON must neither stop the construction nor leave a provider without a model: the
    // map is empty and each provider falls back to its default.
    harness_.defaults->setData(Keys::selectedCloudModels, "{not json");
    harness_.makeState();
    EXPECT_TRUE(state().selectedCloudModel().isEmpty());
    EXPECT_EQ(state().engineChoice().cloudModel(CloudProvider::openAI),
              QStringLiteral("whisper-1"));
    EXPECT_EQ(state().engineChoice().cloudModel(CloudProvider::deepgram), QStringLiteral("nova-3"));
    EXPECT_EQ(state().engineChoice().cloudModel(CloudProvider::groq),
              QStringLiteral("whisper-large-v3-turbo"));

    // Assigning replaces the whole map, and the stored JSON holds just the new entry.
    state().setSelectedCloudModel(
        {{QStringLiteral("OpenAI"), QStringLiteral("gpt-4o-transcribe")}});
    EXPECT_EQ(harness_.reopenedSettings()->data(Keys::selectedCloudModels),
              QByteArray(R"({"OpenAI":"gpt-4o-transcribe"})"));
}

// Resolution

TEST_F(AppStateEngineChoiceTest, APreferenceResolvesAgainstKeysModelsAndSettings) {
    struct Case {
        const char* name;
        Preference preference;
        std::optional<CloudProvider> key;
        bool localOnly;
        bool hostedFeature;
        Backend backend;
    };
    // Local-only mode outweighs a stored key and the hosted service alike. The hosted service
    // needs no key, only its feature switch.
    const Case cases[] = {
        {"automatic", Preference::automatic, {}, false, true, Backend::whisperLocal},
        {"explicit Whisper", Preference::whisper, {}, false, true, Backend::whisperLocal},
        {"explicit Parakeet, never downloaded",
         Preference::parakeet,
         {},
         false,
         true,
         Backend::parakeet},
        {"platform recognizer", Preference::appleSpeech, {}, false, true, Backend::whisperLocal},
        {"OpenAI with its key", Preference::openAI, CloudProvider::openAI, false, true,
         Backend::cloudOpenAI},
        {"OpenAI without a key", Preference::openAI, {}, false, true, Backend::whisperLocal},
        {"OpenAI with its key, local only", Preference::openAI, CloudProvider::openAI, true, true,
         Backend::whisperLocal},
        {"Groq with its key", Preference::groq, CloudProvider::groq, false, true,
         Backend::cloudGroq},
        {"hosted service", Preference::dantrel, {}, false, true, Backend::dantrelCloud},
        {"hosted service switched off",
         Preference::dantrel,
         {},
         false,
         false,
         Backend::whisperLocal},
        {"hosted service, local only", Preference::dantrel, {}, true, true, Backend::whisperLocal},
    };
    // The one model present rates below the automatic threshold, and automatic still has to settle
    // on Whisper.
    harness_.placeModel(tiny);
    harness_.rescan();
    harness_.makeState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness_.removeKeys();
        if (c.key) {
            harness_.storeKey(*c.key);
        }
        harness_.preferences.setLocalOnlyMode(c.localOnly);
        harness_.preferences.setDantrelCloudFeatureEnabled(c.hostedFeature);
        // Returns to a known preference first, so that assigning the case's own is a real change
        // and makes the state resolve again.
        state().setEnginePreference(Preference::automatic);
        state().setSelectedBackend(Backend::cloudDeepgram); // something to move away from

        state().setEnginePreference(c.preference);
        EXPECT_EQ(state().resolvedBackendForCurrentConfiguration(), c.backend);
        // For automatic the assignment changes nothing, so the selected backend is still the
        // Deepgram set above. Only the resolution can be checked there.
        if (c.preference != Preference::automatic) {
            EXPECT_EQ(state().selectedBackend(), c.backend);
            EXPECT_EQ(stored(Keys::selectedBackend), toRawValue(c.backend));
        }
        EXPECT_EQ(stored(Keys::transcriptionEnginePreference), toRawValue(c.preference));
    }
}

TEST_F(AppStateEngineChoiceTest, AssigningTheSamePreferenceOnlyRewritesTheSetting) {
    harness_.makeState();
    QStringList keys;
    // Hears of each write, including one that stores the value already there, so the two Groq
    // assignments give two entries.
    QObject::connect(harness_.defaults.get(), &UserDefaultsStore::valueChanged, &state(),
                     [&keys](const QString& key) { keys.append(key); });
    state().setSelectedBackend(Backend::cloudGroq);
    state().setSelectedBackend(Backend::cloudGroq);
    // Automatic is already the preference, so nothing is resolved. A resolution would have moved
    // the backend from Groq to Whisper.
    state().setEnginePreference(Preference::automatic);
    EXPECT_EQ(state().selectedBackend(), Backend::cloudGroq);

    EXPECT_EQ(keys, (QStringList{Keys::selectedBackend, Keys::selectedBackend,
                                 Keys::transcriptionEnginePreference}));
    EXPECT_EQ(stored(Keys::selectedBackend), QStringLiteral("Groq"));
}

TEST_F(AppStateEngineChoiceTest, AKeyRemovedAfterTheChoiceIsCaughtAtTheNextResolution) {
    harness_.storeKey(CloudProvider::groq);
    harness_.preferences.setTranscriptionEnginePreference(QStringLiteral("Groq"));
    harness_.makeState();
    ASSERT_EQ(state().selectedBackend(), Backend::cloudGroq);

    // Removed behind the program's back: nothing watches the keychain.
    ASSERT_EQ(harness_.keychain.deleteItem({keychainKey(CloudProvider::groq), QString()}),
              KeychainClient::success);
    // The selection is what was decided last and can be out of date. Asking for the resolution
    // looks at the keys again.
    EXPECT_EQ(state().selectedBackend(), Backend::cloudGroq);
    EXPECT_EQ(state().resolvedBackendForCurrentConfiguration(), Backend::whisperLocal);
    // The engine follows the outdated selection, not the fresh resolution. The missing key comes
    // to light in transcribe(), not while the engine is made.
    const std::unique_ptr<TranscriptionEngine> engine = state().engineChoice().makeEngine();
    const std::filesystem::path file = harness_.toneFile(QStringLiteral("tone.wav"), 1.0);
    EXPECT_EQ(transcriptionErrorOf([&] { runTask(engine->transcribe(file)); }),
              TranscriptionError::missingAPIKey());
}

// A key stored and removed as Setup does, on the keyring's own thread: the
// chosen provider takes over from the local fallback at once and hands back
// when its key goes, and what reads the backend (the home, the tray,
// Meetings) is told each time.
TEST_F(AppStateEngineChoiceTest, AKeyChangedInTheProgramHandsTheChoiceOverAtOnce) {
    harness_.preferences.setTranscriptionEnginePreference(QStringLiteral("OpenAI"));
    harness_.makeState();
    ASSERT_EQ(state().selectedBackend(), Backend::whisperLocal);
    // Connected after makeState(), so changes made while restoring are not counted.
    const test::EmissionCounter changes(&state(), &AppState::selectedBackendChanged);
    // The join ends the key's change before the test goes on, but the state learns of it only
    // through its event loop, hence the waits below.
    const auto onTheKeyringsThread = [](const std::function<void()>& work) {
        std::thread(work).join();
    };

    bool stored = false;
    onTheKeyringsThread([&] {
        stored = harness_.apiKeys->setAPIKey(QStringLiteral("sk-test-key"), CloudProvider::openAI);
    });
    ASSERT_TRUE(stored);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return state().selectedBackend() == Backend::cloudOpenAI; }));
    EXPECT_TRUE(state().engineChoice().hasKeyForSelectedBackend());
    // Exactly one signal for each handover, so readers of the backend are not told twice of the
    // same change.
    EXPECT_EQ(changes.count(), 1);

    onTheKeyringsThread([&] { harness_.apiKeys->deleteAPIKey(CloudProvider::openAI); });
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return state().selectedBackend() == Backend::whisperLocal; }));
    EXPECT_EQ(changes.count(), 2);
}

// A keyring that answers only after the launch (its first answer is on its
// way while the state is made): the stored key is used once it answers.
TEST_F(AppStateEngineChoiceTest, AKeyTheKeyringHoldsIsUsedOnceItAnswers) {
    harness_.preferences.setTranscriptionEnginePreference(QStringLiteral("OpenAI"));
    harness_.storeKey(CloudProvider::openAI);
    const auto answers = std::make_shared<KeychainAnswers>();
    // Shared because the client copied into harness_.apiKeys outlives this test's body, and atomic
    // because the keyring may be read on another thread.
    const auto answering = std::make_shared<std::atomic<bool>>(false);
    KeychainClient late = harness_.keychain;
    // Until the keyring answers, each lookup reports that it is not available, which is different
    // from reporting that no key exists. The original lookup is copied in as `read` and takes over
    // afterwards.
    late.copyMatching = [answering, read = harness_.keychain.copyMatching](
                            const KeychainClient::Query& query, std::optional<QByteArray>& result) {
        return answering->load() ? read(query, result) : KeychainClient::notAvailable;
    };
    late.answers = answers;
    // Replaces the key manager before makeState(), so that the state is built on the late keyring.
    harness_.apiKeys.emplace(late, harness_.preferences);
    harness_.makeState();
    ASSERT_EQ(state().selectedBackend(), Backend::whisperLocal);

    // The flag comes before the announcement. The other way round, a lookup started by the
    // announcement could still find the keyring unavailable and miss the key.
    answering->store(true);
    answers->setState(KeychainAnswers::State::answering);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return state().selectedBackend() == Backend::cloudOpenAI; }));
    EXPECT_TRUE(state().engineChoice().hasKeyForSelectedBackend());
    // The late handover is stored as well, so the next start begins with the right backend.
    EXPECT_EQ(stored(Keys::selectedBackend), toRawValue(Backend::cloudOpenAI));
}

// Following the model manager

TEST_F(AppStateEngineChoiceTest, TheInventoryReResolvesOnlyForAutomaticAndWhisper) {
    struct Case {
        const char* name;
        Preference preference;
        std::optional<CloudProvider> key;
        bool followed;
    };
    // The two preferences that depend on local models follow the inventory. A choice of a cloud
    // provider or the hosted service must not be moved by a model appearing on disk.
    const Case cases[] = {
        {"automatic", Preference::automatic, {}, true},
        {"whisper", Preference::whisper, {}, true},
        {"explicit cloud provider", Preference::openAI, CloudProvider::openAI, false},
        {"hosted service", Preference::dantrel, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness_.state.reset();
        harness_.removeKeys();
        harness_.removeModels();
        if (c.key) {
            harness_.storeKey(*c.key);
        }
        harness_.preferences.setTranscriptionEnginePreference(toRawValue(c.preference));
        harness_.makeState();
        // Work left over from the construction has to finish here, or it could overwrite the
        // backend set next.
        test::AppStateHarness::settle();
        // A backend the inventory would not choose, as a fall-back leaves it.
        state().setSelectedBackend(Backend::cloudGroq);

        harness_.placeModel(base);
        // Placing the file alone tells the model manager nothing. The rescan finds it and changes
        // the inventory.
        harness_.rescan();
        test::AppStateHarness::settle();

        // Groq stays where the inventory is ignored, and a followed change ends at Whisper, the
        // engine of the model just placed.
        EXPECT_EQ(state().selectedBackend(),
                  c.followed ? Backend::whisperLocal : Backend::cloudGroq);
        EXPECT_EQ(stored(Keys::selectedBackend), c.followed ? whisperRaw : QStringLiteral("Groq"));
    }
}

TEST_F(AppStateEngineChoiceTest, LoadingAModelShowsItsPreparationOnlyOnADictationStage) {
    harness_.placeModel(base);
    // A file the manager lists but cannot load, for the failing half of the test.
    harness_.placeBrokenModel(tiny);
    harness_.rescan();
    harness_.makeState();
    test::AppStateHarness::settle();
    const WhisperModel baseModel = *WhisperModelCatalog::model(base);
    const WhisperModel tinyModel = *WhisperModelCatalog::model(tiny);

    QStringList stages;
    QObject::connect(&state(), &AppState::processingStageChanged, [&] {
        stages.append(state().processingStage().value_or(QStringLiteral("<none>")));
    });

    // No stage: nothing is shown.
    runTask(harness_.modelManager->loadModel(baseModel));
    test::AppStateHarness::settle();
    EXPECT_TRUE(stages.isEmpty());

    // A dictation's stage follows the loading, also when the model fails.
    state().setProcessingStage(AppState::transcribingStage);
    // Setting the stage is itself a change and would otherwise head the list.
    stages.clear();
    // The model is still loaded from before. Without the unloading there would be nothing to
    // prepare.
    runTask(harness_.modelManager->unloadModel());
    runTask(harness_.modelManager->loadModel(baseModel));
    test::AppStateHarness::settle();
    // The failure reaches the caller, and the stage must still return from "Preparing" to
    // "Transcribing…", or the dictation would show a preparation that has ended.
    EXPECT_THROW(runTask(harness_.modelManager->loadModel(tinyModel)), std::exception);
    test::AppStateHarness::settle();
    EXPECT_EQ(stages, (QStringList{QStringLiteral("Preparing Base — first run can take a minute…"),
                                   QStringLiteral("Transcribing…"),
                                   QStringLiteral("Preparing Tiny — first run can take a minute…"),
                                   QStringLiteral("Transcribing…")}));

    // A file's progress card keeps its own stage.
    state().setTranscriptImportProgress(TranscriptImportProgress{
        QUuid::createUuid(), QStringLiteral("talk.m4a"), {}, QStringLiteral("Converting…")});
    // Both the progress and the stage are set, as during a file import. The loading below must
    // then leave the stage untouched.
    state().setProcessingStage(QStringLiteral("Converting…"));
    stages.clear();
    runTask(harness_.modelManager->unloadModel());
    runTask(harness_.modelManager->loadModel(baseModel));
    test::AppStateHarness::settle();
    EXPECT_EQ(stages, QStringList{});
}

// Engines

TEST_F(AppStateEngineChoiceTest, EachBackendGetsItsEngine) {
    // Consent is given up front, so that the hosted engine is refused for the missing sign-in and
    // not for the missing consent.
    CloudProviderConsent(harness_.preferences)
        .acknowledge(CloudProviderConsent::dantrelCloudProviderID,
                     CloudProviderConsent::ContentType::transcriptionAudio);
    harness_.makeState();
    const std::filesystem::path file = harness_.toneFile(QStringLiteral("tone.wav"), 1.0);
    state().setSelectedBackend(Backend::whisperLocal);
    const std::unique_ptr<TranscriptionEngine> whisper = state().engineChoice().makeEngine();
    ASSERT_NE(dynamic_cast<WhisperLocalEngine*>(whisper.get()), nullptr);
    // With no model installed an engine is still made, but it has no model ID.
    EXPECT_EQ(dynamic_cast<WhisperLocalEngine&>(*whisper).modelID(), std::nullopt);

    // These backends also yield an engine instead of a null pointer. The reason for the refusal
    // arrives as an error from transcribe(), where the caller handles failures anyway.
    const std::pair<Backend, TranscriptionError> unavailable[] = {
        {Backend::parakeet, TranscriptionError::parakeetModelNotDownloaded()},
        {Backend::appleSpeech, TranscriptionError::transcriptionFailed(QStringLiteral(
                                   "The platform speech recognizer is not available on Linux."))},
        {Backend::dantrelCloud, TranscriptionError::notSignedIn()},
    };
    for (const auto& [backend, error] : unavailable) {
        SCOPED_TRACE(toRawValue(backend).toStdString());
        state().setSelectedBackend(backend);
        const std::unique_ptr<TranscriptionEngine> engine = state().engineChoice().makeEngine();
        EXPECT_EQ(transcriptionErrorOf([&] { runTask(engine->transcribe(file)); }), error);
    }
}

TEST_F(AppStateEngineChoiceTest, HostedEngineSendsTheAccountsAccessToken) {
    LoopbackProviderServer service;
    // The refresh hands out the access token A1 and replaces the refresh token R1 by R2. Both are
    // checked at the end.
    service.script("POST", "/v1/auth/refresh",
                   {LoopbackProviderServer::json(
                       R"({"access_token":"A1","refresh_token":"R2","expires_in":3600})")});
    // The transcription itself may fail, since only the header of the request matters here.
    service.script("POST", "/v1/transcriptions",
                   {LoopbackProviderServer::json(R"({"error":"internal"})", 500)});
    harness_.useAccountService(service.origin());
    // A stored refresh token makes the account count as signed in. It has to be there before the
    // engine asks for an access token.
    AccountKeychainStore(harness_.keychain).saveRefreshToken(QStringLiteral("R1"));
    CloudProviderConsent(harness_.preferences)
        .acknowledge(CloudProviderConsent::dantrelCloudProviderID,
                     CloudProviderConsent::ContentType::transcriptionAudio);
    harness_.makeState();
    const std::filesystem::path file = harness_.toneFile(QStringLiteral("tone.wav"), 1.0);
    state().setSelectedBackend(Backend::dantrelCloud);
    const std::unique_ptr<TranscriptionEngine> engine = state().engineChoice().makeEngine();

    EXPECT_ANY_THROW(runTask(engine->transcribe(file)));

    // Stays empty if no transcription request was sent, so the comparison below fails in that case
    // too.
    std::optional<std::string> authorization;
    for (const auto& request : service.requests()) {
        if (request.path == "/v1/transcriptions") {
            authorization = request.header("Authorization");
        }
    }
    EXPECT_EQ(authorization, "Bearer A1");
    // The new refresh token must be kept, because a service that rotates its tokens may not accept
    // the old one again.
    EXPECT_EQ(AccountKeychainStore(harness_.keychain).refreshToken(), QStringLiteral("R2"));
}

TEST_F(AppStateEngineChoiceTest, CloudEnginesSendTheChosenModelOrTheProvidersDefault) {
    dantrel::test::RawHttpRecorder server(R"({"text":"ok"})");
    // Sends the providers' requests to the recorder, so no real service is called.
    harness_.useProviderOrigin(server.origin());
    harness_.storeKey(CloudProvider::groq);
    harness_.storeKey(CloudProvider::openAI);
    const CloudProviderConsent consent(harness_.preferences);
    // Both a key and consent for the audio are set up for each provider, so that the requests can
    // go out.
    consent.acknowledge(CloudProvider::groq, CloudProviderConsent::ContentType::transcriptionAudio);
    consent.acknowledge(CloudProvider::openAI,
                        CloudProviderConsent::ContentType::transcriptionAudio);
    harness_.makeState();
    const std::filesystem::path file = harness_.toneFile(QStringLiteral("tone.wav"), 1.0);

    struct Case {
        Backend backend;
        AppState::CloudModelMap chosen;
        QByteArray model;
    };
    // The last case has a model chosen for Groq while OpenAI is in use: the choice must not leak
    // over, so OpenAI sends its own default, whisper-1.
    const Case cases[] = {
        {Backend::cloudGroq, {}, "whisper-large-v3-turbo"},
        {Backend::cloudGroq,
         {{QStringLiteral("Groq"), QStringLiteral("whisper-large-v3")}},
         "whisper-large-v3"},
        {Backend::cloudOpenAI,
         {{QStringLiteral("Groq"), QStringLiteral("whisper-large-v3")}},
         "whisper-1"},
    };
    qsizetype request = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        state().setSelectedCloudModel(c.chosen);
        state().setSelectedBackend(c.backend);
        // Made anew for each case, after the model and backend are set, so that it is built from
        // that case's choice.
        const std::unique_ptr<TranscriptionEngine> engine = state().engineChoice().makeEngine();
        EXPECT_EQ(runTask(engine->transcribe(file)).text, QStringLiteral("ok"));
        // One request for each transcription. The assertion also guards the index used next.
        ASSERT_EQ(server.requests().size(), request + 1);
        // Matches the form field with its blank line and closing line break. Without the closing
        // break, "whisper-large-v3" would also match "whisper-large-v3-turbo".
        EXPECT_TRUE(
            server.requests()[request].body.contains("name=\"model\"\r\n\r\n" + c.model + "\r\n"));
        ++request;
    }
}

// A state made before the harness moved its providers keeps a working key
// manager: its engine reads the stored key and sends to the new origin.
TEST_F(AppStateEngineChoiceTest, AStateMadeBeforeTheOriginMovesFollowsIt) {
    // Made first on purpose. The origin, the key and the consent below all change under a state
    // that already exists.
    harness_.makeState();
    dantrel::test::RawHttpRecorder server(R"({"text":"moved"})");
    harness_.useProviderOrigin(server.origin());
    harness_.storeKey(CloudProvider::groq);
    CloudProviderConsent(harness_.preferences)
        .acknowledge(CloudProvider::groq, CloudProviderConsent::ContentType::transcriptionAudio);

    state().setSelectedBackend(Backend::cloudGroq);
    const std::unique_ptr<TranscriptionEngine> engine = state().engineChoice().makeEngine();
    const std::filesystem::path file = harness_.toneFile(QStringLiteral("tone.wav"), 1.0);
    // The text "moved" can come only from the recorder, so the engine has followed the new origin.
    EXPECT_EQ(runTask(engine->transcribe(file)).text, QStringLiteral("moved"));
    EXPECT_EQ(server.requests().size(), 1);
}

// Local fall-back

TEST_F(AppStateEngineChoiceTest, TheLocalFallBackNeedsAnActiveDownloadedModel) {
    harness_.makeState();
    // Without a model on disk there is nothing to fall back on, and the caller is told so.
    EXPECT_FALSE(state().engineChoice().prepareLocalFallbackModelIfNeeded());

    harness_.placeModel(base);
    harness_.rescan();
    // Clears the active model, so the call below has to choose the downloaded one itself and not
    // just find it already set.
    harness_.defaults->removeObject(Keys::activeWhisperModelId);
    EXPECT_TRUE(state().engineChoice().prepareLocalFallbackModelIfNeeded());
    EXPECT_EQ(harness_.modelManager->activeModelId(), base);
    EXPECT_EQ(state().engineChoice().preferredLocalBackend(), Backend::whisperLocal);
}

TEST(EngineFallbackNoticeTest, NamesTheMissingProviderAndTheLocalEngine) {
    // The message uses the engine's short name, not the stored raw value "Local (whisper.cpp)".
    EXPECT_EQ(
        EngineFallbackNotice::localFallbackMessage(CloudProvider::groq, Backend::whisperLocal),
        QStringLiteral("Groq key missing — using Whisper for this dictation."));
    EXPECT_EQ(EngineFallbackNotice::localFallbackMessage(CloudProvider::openAI, Backend::parakeet),
              QStringLiteral("OpenAI key missing — using Parakeet for this dictation."));
}

TEST(LocalModelRecordingPreflightTest, OnlyAMissingOrDamagedLocalModelStopsAStart) {
    using LocalModelRecordingPreflight::failure;
    // Left at its defaults, which the check lets through for Whisper further down.
    const DictationEngineReadiness ready;
    const DictationEngineReadiness damaged{
        .state = DictationEngineReadiness::State::modelDamaged,
        .model = WhisperModelCatalog::model(QStringLiteral("ggml-small")),
        .downloadFraction = 0.0,
        .engineName = QStringLiteral("Whisper"),
    };
    // Parakeet is judged by the last argument alone: false stops the start although the readiness
    // is good, and true lets it pass below although the readiness says damaged.
    EXPECT_EQ(failure(Backend::parakeet, ready, false),
              RecordingFailure::from(
                  std::make_exception_ptr(TranscriptionError::parakeetModelNotDownloaded())));
    // A model that would not load is named, with the way to its row.
    const std::optional<RecordingFailure> refusal = failure(Backend::whisperLocal, damaged, true);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message(), QStringLiteral("The Small model could not be loaded."));
    // The action carries the model's ID along with the settings section, so the refusal can lead
    // to the damaged model's own row.
    const std::optional<RecordingRecoveryAction> action = refusal->recoveryAction();
    ASSERT_TRUE(action.has_value());
    EXPECT_EQ(action->title, QStringLiteral("Open Dictation Settings"));
    EXPECT_EQ(action->sectionTarget, SettingsWindowSectionTarget::localModels);
    EXPECT_EQ(action->modelId, QStringLiteral("ggml-small"));
    // Only the state differs from the damaged case. The model is still named in it, yet the
    // failure is the general one that asks for a local model.
    DictationEngineReadiness noModel = damaged;
    noModel.state = DictationEngineReadiness::State::noModel;
    EXPECT_EQ(failure(Backend::whisperLocal, noModel, true),
              RecordingFailure::localModelRequired());
    EXPECT_EQ(failure(Backend::whisperLocal, ready, false), std::nullopt);
    EXPECT_EQ(failure(Backend::parakeet, damaged, true), std::nullopt);
    // A cloud backend needs no local model, so neither a damaged one nor the last argument stops
    // it.
    EXPECT_EQ(failure(Backend::cloudGroq, damaged, false), std::nullopt);
}

// Settings texts

TEST_F(AppStateEngineChoiceTest, TheSettingsDescribeThePreferenceAndTheEngineInUse) {
    struct Case {
        const char* name;
        Preference preference;
        bool model;
        QString detail;
        QString summary;
    };
    // The detail speaks of the preference and the summary of the engine in use. With OpenAI chosen
    // but no key stored, the detail names both and the summary reads "Whisper · Base". A model's
    // name is added only when it is installed and Whisper is the engine.
    const Case cases[] = {
        {"automatic without a model", Preference::automatic, false,
         QStringLiteral("Install a local Whisper model below before first dictation."),
         QStringLiteral("Whisper")},
        {"automatic with a model", Preference::automatic, true,
         QStringLiteral("Dantrel uses Whisper with the local model installed on this computer."),
         QStringLiteral("Whisper · Base")},
        {"Parakeet", Preference::parakeet, true,
         QStringLiteral("Parakeet is selected. Download its TorchScript model below — a one-time "
                        "~600 MB download — before first dictation."),
         QStringLiteral("Parakeet")},
        {"Whisper without a model", Preference::whisper, false,
         QStringLiteral("Whisper is selected. Install a local model below before first dictation."),
         QStringLiteral("Whisper")},
        {"Whisper with a model", Preference::whisper, true,
         QStringLiteral("Whisper is pinned until you change it."),
         QStringLiteral("Whisper · Base")},
        {"OpenAI without its key", Preference::openAI, true,
         QStringLiteral("OpenAI is selected, but Dantrel is currently using Whisper until that "
                        "engine is ready."),
         QStringLiteral("Whisper · Base")},
        {"hosted service", Preference::dantrel, false,
         QStringLiteral("Dantrel Cloud is pinned until you change it."),
         QStringLiteral("Dantrel Cloud")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropped before the models change, so that the old state does not follow the inventory
        // and store a backend for the next case.
        harness_.state.reset();
        harness_.removeModels();
        if (c.model) {
            harness_.placeModel(base);
        }
        // Needed without a model as well, so that the manager forgets the one from the case
        // before.
        harness_.rescan();
        harness_.preferences.setTranscriptionEnginePreference(toRawValue(c.preference));
        // The models and the preference are in place by now, so the texts come from restoring
        // alone, with no later change to help them.
        harness_.makeState();
        EXPECT_EQ(state().enginePreferenceDetail(), c.detail);
        EXPECT_EQ(state().currentEngineSummary(), c.summary);
    }
}

} // namespace appStateEngineChoiceTests
} // namespace
} // namespace velmora
