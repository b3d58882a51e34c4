/*
 * Checks which transcription jobs are handed to the high-throughput batch runtime and what that
 * runtime is then asked to do. The first tests call the pure decision functions: a catalogue model
 * is mapped to its batch name, and request() combines backend, model, machine, channel and length
 * into a request or nothing. The coordinator tests wrap the same decision in an asynchronous
 * transcriber that fetches its inputs from provider callbacks, and they observe it through a
 * recording runtime. An empty result means that the batch runtime did not take the job.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Batch/HighThroughputBatchTranscriptionSupport.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace HighThroughputBatchTranscriptionSupport;
using B = TranscriptionBackend;

// Sits exactly on the lower limits for memory and processors, so the table below can fall short of
// one at a time with 31 GB or 9 processors.
const SystemCapabilityProfile largeMachine{
    .isAppleSilicon = true, .memoryGB = 32, .logicalCPUCount = 10};

// The lookup is dereferenced unchecked, so the id must be one the catalogue knows. The result is a
// copy that a test may alter.
WhisperModel catalogModel(const char* id) {
    return *WhisperModelCatalog::model(id);
}

TEST(HighThroughputBatchTranscriptionSupportTests, EveryCatalogueModelHasItsBatchName) {
    const struct {
        const char* id;
        const char* batchName;
    } cases[] = {
        {"ggml-tiny", "tiny"},
        {"ggml-tiny.en", "tiny.en"},
        {"ggml-base", "base"},
        {"ggml-base.en", "base.en"},
        {"ggml-small", "small"},
        {"ggml-small.en", "small.en"},
        {"ggml-medium", "medium"},
        {"ggml-large-v3-turbo", "turbo"},
        {"ggml-large-v3-turbo-q5_0", "turbo"},
        {"ggml-large-v3", "large-v3"},
    };
    // Ties the table to the catalogue's size: adding a model without giving it a row here fails
    // the test before the names are compared.
    ASSERT_EQ(WhisperModelCatalog::allModels().size(), std::size(cases));
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.id);
        EXPECT_EQ(fasterWhisperModelName(catalogModel(testCase.id)), testCase.batchName);
    }
    // Takes a real model and changes its id to one that has no batch name. The other fields stay
    // valid, so the id alone must cause the empty result.
    WhisperModel englishMedium = catalogModel("ggml-medium");
    englishMedium.id = QStringLiteral("ggml-medium.en");
    EXPECT_EQ(fasterWhisperModelName(englishMedium), std::nullopt);
}

// The first two rows are accepted, and the others each break one condition of a job that would
// otherwise qualify. The length limit lies at 60 minutes: 3,600 s / 60 = 60 is accepted, 3,540 s /
// 60 = 59 is not. Most rejected rows use 7,200 s, or 120 minutes, so that length cannot be the
// reason. The second row has only 10 s of metadata, yet its workload states 90 minutes, and that
// figure decides.
TEST(HighThroughputBatchTranscriptionSupportTests, RequestOnlyForEligibleLocalWhisperJobs) {
    const auto turboQ5 = catalogModel("ggml-large-v3-turbo-q5_0");
    WhisperModel unknownModel = catalogModel("ggml-medium");
    unknownModel.id = QStringLiteral("ggml-medium.en");
    const auto direct = AppDistributionChannel::direct;
    // Without minutes in the workload, the length has to come from the metadata seconds.
    const auto unknownLength = BatchTranscriptionWorkload::fileImport(std::nullopt);
    const struct {
        const char* name;
        B backend;
        std::optional<WhisperModel> model;
        SystemCapabilityProfile machine;
        AppDistributionChannel channel;
        double metadataSeconds;
        BatchTranscriptionWorkload workload;
        std::optional<HighThroughputBatchTranscriptionRequest> expected;
    } cases[] = {
        {"an hour from metadata", B::whisperLocal, turboQ5, largeMachine, direct, 3'600.0,
         unknownLength,
         HighThroughputBatchTranscriptionRequest{"turbo",
                                                 BatchTranscriptionWorkload::fileImport(60)}},
        {"workload minutes win over metadata", B::whisperLocal, turboQ5, largeMachine, direct, 10.0,
         BatchTranscriptionWorkload::meetingTrack(90),
         HighThroughputBatchTranscriptionRequest{"turbo",
                                                 BatchTranscriptionWorkload::meetingTrack(90)}},
        {"59 minutes from metadata", B::whisperLocal, turboQ5, largeMachine, direct, 3'540.0,
         unknownLength, std::nullopt},
        {"app store channel", B::whisperLocal, turboQ5, largeMachine,
         AppDistributionChannel::appStore, 7'200.0, unknownLength, std::nullopt},
        {"parakeet backend", B::parakeet, turboQ5, largeMachine, direct, 7'200.0, unknownLength,
         std::nullopt},
        {"cloud backend", B::cloudGroq, turboQ5, largeMachine, direct, 7'200.0, unknownLength,
         std::nullopt},
        {"no active model", B::whisperLocal, std::nullopt, largeMachine, direct, 7'200.0,
         unknownLength, std::nullopt},
        {"model without batch name", B::whisperLocal, unknownModel, largeMachine, direct, 7'200.0,
         unknownLength, std::nullopt},
        {"31 GB",
         B::whisperLocal,
         turboQ5,
         {.isAppleSilicon = true, .memoryGB = 31, .logicalCPUCount = 10},
         direct,
         7'200.0,
         unknownLength,
         std::nullopt},
        {"9 processors",
         B::whisperLocal,
         turboQ5,
         {.isAppleSilicon = true, .memoryGB = 32, .logicalCPUCount = 9},
         direct,
         7'200.0,
         unknownLength,
         std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(request(testCase.backend, testCase.model, testCase.machine, testCase.channel,
                          testCase.metadataSeconds, testCase.workload),
                  testCase.expected);
    }
}

// The batch runtime as a test sees it: records what it was asked and answers
// after a turn of the event loop, or fails when told to.
class RecordingBatchRuntime final : public HighThroughputBatchTranscribing {
public:
    // The parameters are taken by value because a coroutine keeps such copies in its own frame;
    // references could dangle once it is suspended. The stop token is ignored, so this class never
    // reports a cancellation itself.
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                HighThroughputBatchTranscriptionRequest request,
                                                std::stop_token) override {
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        // Really suspends the coroutine until the event loop runs, so callers are tested against a
        // runtime that does not finish at once.
        co_await turn;
        // Recorded before the failure check, so a failing call counts as a call too.
        calls.append({audioFile, language, request});
        if (failure) {
            // Throws a copy, which leaves the configured failure in place for further calls.
            throw *failure;
        }
        co_return TranscriptionResult(QStringLiteral("batch text"), language, 3'600.0);
    }

    struct Call {
        std::filesystem::path audioFile;
        std::optional<QString> language;
        HighThroughputBatchTranscriptionRequest request;
    };
    QList<Call> calls;
    std::optional<TranscriptionError> failure;
};

// Holds the inputs that the transcriber's providers read. A test can change a member after
// makeTranscriber() and the next call sees the new value, since the callbacks capture the fixture
// and not the values. By default the job qualifies except for its length, which the test supplies.
class CoordinatorTranscriberTest : public ::testing::Test {
protected:
    CoordinatorTranscriber makeTranscriber() {
        return makeCoordinatorHighThroughputTranscriber(
            [this] { return machine_; }, [this] { return channel_; },
            [this]() -> QCoro::Task<TranscriptionBackend> {
                // The two counters show how often a provider was asked, which the transcriber's
                // result alone would not reveal.
                ++backendReads_;
                co_return backend_;
            },
            [this]() -> QCoro::Task<std::optional<WhisperModel>> {
                ++modelReads_;
                // A copy: QCoro moves from a non-const lvalue given to co_return.
                const std::optional<WhisperModel> active = activeModel_;
                co_return active;
            },
            runtime_);
    }

    // Only the duration matters to these tests; the other fields are fixed fillers.
    static TranscriptionAudioMetadata lasting(double seconds) {
        return {.fileSizeBytes = 1,
                .frameCount = 1,
                .sampleRate = 16'000.0,
                .durationSeconds = seconds};
    }

    SystemCapabilityProfile machine_ = largeMachine;
    AppDistributionChannel channel_ = AppDistributionChannel::direct;
    TranscriptionBackend backend_ = B::whisperLocal;
    std::optional<WhisperModel> activeModel_ = catalogModel("ggml-large-v3");
    // Shared with the transcriber, so a test can set a failure beforehand and inspect the calls
    // afterwards.
    std::shared_ptr<RecordingBatchRuntime> runtime_ = std::make_shared<RecordingBatchRuntime>();
    int backendReads_ = 0;
    int modelReads_ = 0;
};

TEST_F(CoordinatorTranscriberTest, EligibleJobGoesToTheBatchRuntimeWithItsRequest) {
    const auto transcriber = makeTranscriber();
    const auto result = dantrel::test::runTask(
        transcriber("/tmp/meeting.wav", QStringLiteral("de"), lasting(4'000.0),
                    BatchTranscriptionWorkload::meetingImport(std::nullopt), {}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->text, "batch text");
    ASSERT_EQ(runtime_->calls.size(), 1);
    EXPECT_EQ(runtime_->calls[0].audioFile, "/tmp/meeting.wav");
    EXPECT_EQ(runtime_->calls[0].language, "de");
    // The workload arrives without minutes and leaves with them: 4,000 s / 60 is about 66.7, which
    // becomes 67. Its kind, a meeting import, is kept.
    EXPECT_EQ(runtime_->calls[0].request,
              (HighThroughputBatchTranscriptionRequest{
                  "large-v3", BatchTranscriptionWorkload::meetingImport(67)}));
}

// One transcriber serves three calls while the backend and then the channel change under it. A
// value kept from construction or from an earlier call would give a wrong answer in the second or
// third step.
TEST_F(CoordinatorTranscriberTest, ProvidersAreReadOnEveryCall) {
    const auto transcriber = makeTranscriber();
    const auto workload = BatchTranscriptionWorkload::fileImport(std::nullopt);
    backend_ = B::cloudOpenAI;
    EXPECT_EQ(dantrel::test::runTask(
                  transcriber("/tmp/a.wav", std::nullopt, lasting(7'200.0), workload, {})),
              std::nullopt);
    backend_ = B::whisperLocal;
    EXPECT_TRUE(dantrel::test::runTask(
                    transcriber("/tmp/a.wav", std::nullopt, lasting(7'200.0), workload, {}))
                    .has_value());
    channel_ = AppDistributionChannel::appStore;
    EXPECT_EQ(dantrel::test::runTask(
                  transcriber("/tmp/a.wav", std::nullopt, lasting(7'200.0), workload, {})),
              std::nullopt);
    // Backend and model are read on all three calls, including the two that are turned down, but
    // only the middle one reaches the runtime.
    EXPECT_EQ(backendReads_, 3);
    EXPECT_EQ(modelReads_, 3);
    EXPECT_EQ(runtime_->calls.size(), 1);
}

// Covers one job that is a minute too short and one that is long enough but has no active model.
TEST_F(CoordinatorTranscriberTest, IneligibleJobsStayNativeWithoutTouchingTheRuntime) {
    const auto transcriber = makeTranscriber();
    const auto unknown = BatchTranscriptionWorkload::fileImport(std::nullopt);
    EXPECT_EQ(dantrel::test::runTask(
                  transcriber("/tmp/a.wav", std::nullopt, lasting(3'540.0), unknown, {})),
              std::nullopt);
    activeModel_ = std::nullopt;
    EXPECT_EQ(dantrel::test::runTask(
                  transcriber("/tmp/a.wav", std::nullopt, lasting(7'200.0), unknown, {})),
              std::nullopt);
    EXPECT_TRUE(runtime_->calls.isEmpty());
}

TEST_F(CoordinatorTranscriberTest, RuntimeErrorsReachTheCallerUnchanged) {
    runtime_->failure = TranscriptionError::transcriptionFailed("runtime crashed");
    const auto transcriber = makeTranscriber();
    try {
        dantrel::test::runTask(transcriber("/tmp/a.wav", std::nullopt, lasting(7'200.0),
                                           BatchTranscriptionWorkload::fileImport(std::nullopt),
                                           {}));
        // FAIL() returns from the test instead of throwing, so the handler below cannot swallow
        // it.
        FAIL() << "expected the runtime's error";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error, TranscriptionError::transcriptionFailed("runtime crashed"));
    }
}

TEST_F(CoordinatorTranscriberTest, CancelledJobNeverReachesTheRuntime) {
    const auto transcriber = makeTranscriber();
    std::stop_source stop;
    // Stopped before the call, so the transcriber meets the request at its first check. The other
    // tests pass a default token, which can never be stopped.
    stop.request_stop();
    // The recording runtime neither looks at its token nor has a failure set, so the exception
    // must come from the transcriber itself.
    EXPECT_THROW(dantrel::test::runTask(transcriber(
                     "/tmp/a.wav", std::nullopt, lasting(7'200.0),
                     BatchTranscriptionWorkload::fileImport(std::nullopt), stop.get_token())),
                 CancellationError);
    EXPECT_TRUE(runtime_->calls.isEmpty());
}

// A coroutine lambda keeps its captures in the closure object and not in the coroutine frame. A
// running job that still read them after the transcriber was destroyed would use freed memory, so
// whatever it needs must be held by the job.
TEST_F(CoordinatorTranscriberTest, RunningJobOutlivesTheTranscriberThatStartedIt) {
    auto transcriber = std::make_unique<CoordinatorTranscriber>(makeTranscriber());
    // A QCoro task starts running as soon as it is called, so the job is already under way here
    // and waits at a suspension point such as the runtime's timer.
    auto task = (*transcriber)("/tmp/a.wav", std::nullopt, lasting(7'200.0),
                               BatchTranscriptionWorkload::fileImport(std::nullopt), {});
    // Has to come between starting the task and running it to its end; in any other place the test
    // would prove nothing about lifetimes.
    transcriber.reset();
    const auto result = dantrel::test::runTask(std::move(task));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->text, "batch text");
}

TEST(HighThroughputBatchTranscriptionSupportDefaults, MissingProfileProviderMeasuresThisMachine) {
    auto runtime = std::make_shared<RecordingBatchRuntime>();
    // The empty first argument is the missing profile provider. Everything else qualifies, with
    // 7,200 s being 120 minutes, so the machine alone decides the outcome.
    const auto transcriber = makeCoordinatorHighThroughputTranscriber(
        {}, [] { return AppDistributionChannel::direct; },
        []() -> QCoro::Task<TranscriptionBackend> { co_return B::whisperLocal; },
        []() -> QCoro::Task<std::optional<WhisperModel>> { co_return catalogModel("ggml-base"); },
        runtime);
    const auto result = dantrel::test::runTask(transcriber(
        "/tmp/a.wav", std::nullopt,
        {.fileSizeBytes = 1, .frameCount = 1, .sampleRate = 1, .durationSeconds = 7'200},
        BatchTranscriptionWorkload::fileImport(std::nullopt), {}));
    const SystemCapabilityProfile machine = SystemCapabilityProfile::current();
    // Repeats the limits of 32 GB and 10 processors from the request table, so the expectation
    // follows the machine and the test passes on small and large ones alike. If those limits
    // change, this has to change with them.
    const bool large =
        machine.isAppleSilicon && machine.memoryGB >= 32 && machine.logicalCPUCount >= 10;
    EXPECT_EQ(result.has_value(), large);
}

} // namespace
} // namespace velmora
