/*
 * Holds the OpenAI, Groq and Deepgram engines to one contract by running the same typed cases
 * against each. The fixture supplies a consent object backed by a temporary defaults file and
 * turns a thrown TranscriptionError into a value that can be compared. The cases need no outside
 * service.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Transcription/DeepgramEngine.h"
#include "VelmoraCore/Transcription/GroqEngine.h"
#include "VelmoraCore/Transcription/OpenAIWhisperEngine.h"
#include "VelmoraCore/Transcription/TranscriptionError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using dantrel::test::runTask;

// The three cloud speech-to-text engines share their contract; each case
// runs against every one of them.
template <typename Engine>
class CloudProviderEngineTest : public testing::Test {
protected:
    // Declared before consent_, whose initializer asks it for a path; members are built in
    // declaration order.
    QTemporaryDir folder_;
    CloudProviderConsent consent_{AppPreferences(
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("defaults.json"))))};

    // What transcribe throws, as a TranscriptionError.
    std::optional<TranscriptionError> failureOf(Engine& engine, const std::filesystem::path& file) {
        try {
            runTask(engine.transcribe(file, QStringLiteral("en"), {}));
        } catch (const TranscriptionError& error) {
            // Other exception types are not caught here, so they escape and fail the test.
            return error;
        }
        return std::nullopt;
    }
};

using CloudEngines = testing::Types<OpenAIWhisperEngine, GroqEngine, DeepgramEngine>;
TYPED_TEST_SUITE(CloudProviderEngineTest, CloudEngines);

// The recording does not exist either, so getting the missing key error shows that the key is
// checked first.
TYPED_TEST(CloudProviderEngineTest, MissingKeyFailsBeforeTheFileIsTouched) {
    TypeParam engine(QString(), QStringLiteral("model"), this->consent_);
    EXPECT_EQ(this->failureOf(engine, "/nonexistent/recording.wav"),
              TranscriptionError::missingAPIKey());
}

TYPED_TEST(CloudProviderEngineTest, WithAKeyItNeverReportsAFakeTranscript) {
    TypeParam engine(QStringLiteral("sk-test"), QStringLiteral("model"), this->consent_);
    const std::optional<TranscriptionError> failure =
        this->failureOf(engine, "/nonexistent/recording.wav");
    // Stops here when there is no error, as the lines below dereference the optional.
    ASSERT_TRUE(failure.has_value()) << "transcribe returned a result";
    EXPECT_EQ(failure->errorCase(), TranscriptionError::Case::transcriptionFailed);
    EXPECT_TRUE(failure->payloadText().contains(TypeParam::providerName));
}

TYPED_TEST(CloudProviderEngineTest, KeepsItsConfigurationAndAddressesTheConfiguredHost) {
    const TypeParam engine(QStringLiteral("sk-test"), QStringLiteral("model-x"), this->consent_,
                           ProviderEndpoints::allAt(QStringLiteral("http://127.0.0.1:8088")));
    EXPECT_EQ(engine.apiKey(), QStringLiteral("sk-test"));
    EXPECT_EQ(engine.model(), QStringLiteral("model-x"));
    // The host comes from the configured endpoints and the path from the engine type, joined
    // without a separator.
    EXPECT_EQ(engine.endpointURL(),
              QStringLiteral("http://127.0.0.1:8088") + TypeParam::endpointPath);
}

} // namespace
} // namespace velmora
