// One readiness state for the chosen engine, and every place that speaks of
// readiness (the home screen, the tray popover, the diagnostics, the
// dictation's start) held to it over the states a new user meets.
#include "VelmoraCore/Dictation/LocalModelRecordingPreflight.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Presentation/EngineFailureTable.h"
#include "VelmoraCore/Presentation/MenuBarPresentationSupport.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"
#include "VelmoraCore/Presentation/Readiness/DictationReadinessSources.h"
#include "VelmoraCore/Presentation/Readiness/ReadinessDiagnosticsPresentationSupport.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceSetupSummary.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {
namespace dictationEngineReadinessTests {

using enum PermissionStatus;
using State = DictationEngineReadiness::State;
using Kind = WorkspaceReadiness::State::Kind;

// Dereferences the lookup without a check, so the id has to be one the catalogue knows.
WhisperModel catalogued(const char* id) {
    return *WhisperModelCatalog::model(QString::fromLatin1(id));
}

// The baseline each case starts from: permissions granted, no library problem and no model. With
// these out of the way, what a case arranges on the engine is what decides the outcome. Members
// not named here keep their defaults.
DictationReadinessSources sourcesFor(TranscriptionBackend backend) {
    return {
        .permissionSummary = {granted, granted, granted},
        .installContext =
            AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QStringLiteral("/home/ada"),
                              CodeSignatureStability::unknown()),
        .selectedBackend = backend,
        .activeModelId = std::nullopt,
        .downloadedModels = {},
        .persistenceIssue = std::nullopt,
    };
}

// Builds the diagnostics from the same readiness and sources the other checks use, so a
// disagreement between screens can't come from different inputs. The model's name is the first
// downloaded one and is read only when a usable model exists, since first() needs a list that
// isn't empty.
ReadinessDiagnosticsSummary diagnostics(const WorkspaceReadiness& readiness,
                                        const DictationReadinessSources& sources) {
    const bool hasModel = sources.hasUsableLocalModel();
    const std::optional<QString> modelName =
        hasModel ? std::optional<QString>(sources.downloadedModels.first().displayName)
                 : std::nullopt;
    return ReadinessDiagnosticsPresentationSupport::summary({
        .readiness = readiness,
        .setupSummary = WorkspaceSetupSummary::evaluate({
            .readiness = readiness,
            .selectedBackend = sources.selectedBackend,
            .localModelName = modelName,
            .cloudModelName = std::nullopt,
            .activeMode = {},
            .resolvedAIProvider = std::nullopt,
            .isAIProviderReady = false,
            .outputDestination = WorkspaceOutputDestination::pasteAtCursor(),
            .fallbackBackendLabel = QString(),
        }),
        .permissionSummary = sources.permissionSummary,
        .hotkeyDisplay = QStringLiteral("Alt+Space"),
        .selectedBackend = sources.selectedBackend,
        .activeOrDownloadedModelName = modelName,
        .hasUsableLocalModel = hasModel,
        .isModelLoaded = false,
        .activeMode = {},
        .resolvedAIProvider = std::nullopt,
        .isAIProviderReady = false,
        .storageSnapshot = {},
        .installContext = sources.installContext,
    });
}

// Looks through the setup rows and then the runtime rows. A missing title records a failure and
// returns an empty item, so the test goes on and the comparisons that follow report their own
// mismatches too.
ReadinessDiagnosticItem diagnosticsRow(const ReadinessDiagnosticsSummary& summary,
                                       const QString& title) {
    for (const QList<ReadinessDiagnosticItem>* rows :
         {&summary.setupItems, &summary.runtimeItems}) {
        for (const ReadinessDiagnosticItem& item : *rows) {
            if (item.title == title) {
                return item;
            }
        }
    }
    ADD_FAILURE() << "no " << title.toStdString() << " row";
    return {};
}

TEST(DictationEngineReadinessTest, EveryReadinessTextFollowsTheOneEngineState) {
    const WhisperModel small = catalogued("ggml-small");
    // Each case changes the baseline through arrange, then names the state and the texts expected
    // from it. An empty fixTitle means the state offers no fix, as while a download is running or
    // when the engine is ready.
    struct Case {
        const char* name;
        TranscriptionBackend backend;
        std::function<void(DictationReadinessSources&)> arrange;
        State state;
        const char* headline;
        QString fixTitle;
        const char* status;
    };
    const Case cases[] = {
        {"no model", TranscriptionBackend::whisperLocal, [](DictationReadinessSources&) {},
         State::noModel, "Choose a Whisper model",
         QStringLiteral("Download ") +
             WhisperModelCatalog::nameWithSize(WhisperModelCatalog::recommendedFirstModel()),
         "No model"},
        {"model downloading", TranscriptionBackend::whisperLocal,
         [](DictationReadinessSources& s) {
             // Progress is a fraction keyed by model id: 0.4 becomes "Downloading 40%". Nothing is
             // in downloadedModels yet, so the name "Small" in the headline has to be found from
             // the id.
             s.downloadProgress = {{"ggml-small", 0.4}};
         },
         State::modelDownloading, "Downloading Small…", QString(), "Downloading 40%"},
        {"model present", TranscriptionBackend::whisperLocal,
         [&](DictationReadinessSources& s) { s.downloadedModels = {small}; }, State::ready,
         "Ready to capture your voice", QString(), "Ready"},
        {"model damaged", TranscriptionBackend::whisperLocal,
         [&](DictationReadinessSources& s) {
             s.downloadedModels = {small};
             s.damagedModelIds = {small.id};
         },
         State::modelDamaged, "Small would not load", "Download again", "Damaged"},
        {"damaged active model beside a good one", TranscriptionBackend::whisperLocal,
         [&](DictationReadinessSources& s) {
             s.activeModelId = small.id;
             // The good model comes first in the list, but the active id points at the damaged
             // one. The active choice wins, so the state is modelDamaged and there is no silent
             // switch to the good model.
             s.downloadedModels = {catalogued("ggml-base"), small};
             s.damagedModelIds = {small.id};
         },
         State::modelDamaged, "Small would not load", "Download again", "Damaged"},
        {"damaged model downloading again", TranscriptionBackend::whisperLocal,
         [&](DictationReadinessSources& s) {
             s.downloadedModels = {small};
             s.damagedModelIds = {small.id};
             // The model is both marked damaged and in progress at 0.3. The running download takes
             // precedence, which also removes the "Download again" fix while it is already
             // happening.
             s.downloadProgress = {{small.id, 0.3}};
         },
         State::modelDownloading, "Downloading Small…", QString(), "Downloading 30%"},
        {"cloud without key", TranscriptionBackend::cloudOpenAI,
         [](DictationReadinessSources& s) { s.hasCloudKey = false; }, State::cloudWithoutKey,
         "OpenAI needs an API key", "Add API key", "Needs API key"},
        {"signed out", TranscriptionBackend::dantrelCloud,
         [](DictationReadinessSources& s) { s.isSignedIn = false; }, State::signedOut,
         "Sign in to use Dantrel Cloud", "Sign in", "Signed out"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        DictationReadinessSources sources = sourcesFor(example.backend);
        example.arrange(sources);
        const DictationEngineReadiness engine = sources.engineReadiness();
        const WorkspaceReadiness readiness = sources.readiness();
        EXPECT_EQ(engine.state, example.state);
        EXPECT_EQ(engine.headline(), QString::fromUtf8(example.headline));
        EXPECT_EQ(engine.fixTitle(), example.fixTitle);
        EXPECT_EQ(engine.statusValue(), QString::fromUtf8(example.status));
        // Fatal on purpose: the checks below use engine to stand for what readiness carries, which
        // only holds if the two are equal.
        ASSERT_EQ(readiness.engine, engine);

        // The home's readiness panel and the popover's banner: a missing
        // local model stops the workspace; a cloud engine without its key
        // or sign-in leaves the workspace's own verdict, and only the
        // engine's status and the diagnostics below name it.
        const bool ready = engine.canTranscribe();
        // Without a key, a cloud engine can't transcribe but needs no local model, so the
        // workspace still counts as ready. Whisper with a damaged model can't transcribe and does
        // need one, so the workspace is stopped.
        const bool workspaceReady = ready || !engine.needsLocalModel();
        EXPECT_EQ(readiness.state.kind() == Kind::ready, workspaceReady);
        const QString popover =
            MenuBarPresentationSupport::compactStatus(readiness, CaptureActivity::idle);
        if (workspaceReady) {
            EXPECT_TRUE(popover.startsWith(QStringLiteral("Ready")));
            // Evaluates the same sources again with the key and sign-in supplied. State, headline
            // and detail must come out identical, which shows that the missing credentials leave
            // no trace in the workspace's own verdict. For an engine already ready the two flags
            // change nothing.
            DictationReadinessSources setUp = sources;
            setUp.hasCloudKey = true;
            setUp.isSignedIn = true;
            const WorkspaceReadiness withEngine = setUp.readiness();
            EXPECT_EQ(readiness.state, withEngine.state);
            EXPECT_EQ(readiness.headline, withEngine.headline);
            EXPECT_EQ(readiness.detail, withEngine.detail);
        } else {
            EXPECT_EQ(readiness.headline, engine.headline());
            EXPECT_EQ(readiness.detail, engine.detail());
            EXPECT_EQ(popover, engine.headline());
            EXPECT_TRUE(readiness.needsAttention);
            EXPECT_EQ(readiness.state.kind(), Kind::localModelRequired);
        }

        // The hotkey's start is refused exactly when Whisper cannot
        // transcribe: a model that would not load is named, otherwise a
        // local model is required.
        if (example.backend == TranscriptionBackend::whisperLocal) {
            const std::optional<RecordingFailure> refusal =
                LocalModelRecordingPreflight::failure(example.backend, engine, true);
            // Read the nested conditions from the top: ready gives no refusal, a damaged model
            // gives the failure naming that model, and anything else, such as no model or one
            // still downloading, gives localModelRequired. The model is dereferenced only in the
            // damaged state, which has one.
            EXPECT_EQ(refusal,
                      ready ? std::nullopt
                      : engine.state == State::modelDamaged
                          ? std::optional(EngineFailureTable::whisperModelNotLoaded(*engine.model))
                          : std::optional(RecordingFailure::localModelRequired()));
        }

        // The diagnostics never call a model downloaded that is not there,
        // nor an engine ready that cannot transcribe.
        const ReadinessDiagnosticsSummary report = diagnostics(readiness, sources);
        const ReadinessDiagnosticItem engineRow = diagnosticsRow(report, QStringLiteral("Engine"));
        // Comparing the two booleans checks both directions: attention when the engine can't
        // transcribe, and no attention when it can.
        EXPECT_EQ(engineRow.tone == ReadinessDiagnosticTone::attention, !ready);
        // With no model at all the row isn't held to the engine's sentence; only its tone and the
        // absence of the word "ready" are checked.
        if (!ready && engine.state != State::noModel) {
            EXPECT_EQ(engineRow.detail, engine.detail());
        }
        EXPECT_FALSE(engineRow.detail.contains(QStringLiteral("ready")) && !ready)
            << engineRow.detail.toStdString();
        const ReadinessDiagnosticItem memory =
            diagnosticsRow(report, QStringLiteral("Model Memory"));
        // Three outcomes for the memory row. An engine lacking its model repeats the engine's own
        // status and sentence. A local engine that has its model but hasn't loaded it is "Idle",
        // and "Small" can be written out because that is the model the ready Whisper case
        // installs. The cloud engines reach the last branch, with nothing downloaded.
        if (engine.needsLocalModel()) {
            EXPECT_EQ(memory.value, engine.statusValue());
            EXPECT_EQ(memory.detail, engine.detail());
            EXPECT_EQ(memory.tone, ReadinessDiagnosticTone::attention);
        } else if (requiresLocalModel(example.backend)) {
            EXPECT_EQ(memory.value, QStringLiteral("Idle"));
            EXPECT_EQ(memory.detail,
                      QStringLiteral("Small is downloaded and will load on demand."));
        } else {
            EXPECT_EQ(memory.value, QStringLiteral("No local model"));
        }
    }
}

// The sentence asks for a Whisper model; the fix offers the recommended one,
// with its size.
TEST(DictationEngineReadinessTest, NoModelAsksForAWhisperModelAndOffersTheRecommendedOne) {
    DictationReadinessSources sources = sourcesFor(TranscriptionBackend::whisperLocal);
    const DictationEngineReadiness engine = sources.engineReadiness();
    // Although nothing is downloaded, the state carries a model: the recommended one, which is
    // what the fix would fetch. The assertion has to be fatal because the next line dereferences
    // it.
    ASSERT_TRUE(engine.model.has_value());
    EXPECT_EQ(engine.model->id, WhisperModelCatalog::recommendedFirstModel().id);
    EXPECT_EQ(engine.detail(),
              QStringLiteral("Download one Whisper model so dictation can start instantly "
                             "without asking you to switch engines."));
    EXPECT_EQ(engine.fix(), DictationEngineReadiness::Fix::downloadModel);
    EXPECT_TRUE(engine.fixTitle().contains(
        WhisperModelCatalog::nameWithSize(WhisperModelCatalog::recommendedFirstModel())));
}

} // namespace dictationEngineReadinessTests
} // namespace
} // namespace velmora
