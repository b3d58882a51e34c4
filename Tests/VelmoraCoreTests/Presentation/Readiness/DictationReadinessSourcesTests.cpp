// The dictation readiness read from the application's sources: which
// engines count as local, when a downloaded model makes a local engine
// usable, and the library store's problem coming first.
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Presentation/Readiness/DictationReadinessSources.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velmora {
namespace dictation_readiness_sources_tests {
namespace {

using enum PermissionStatus;
using Kind = WorkspaceReadiness::State::Kind;

// Permissions are granted and no problem is set, so the backend and the presence of one model are
// the only things that vary between calls. The model is placed in downloadedModels while
// activeModelId stays empty.
DictationReadinessSources sources(TranscriptionBackend backend, bool withModel) {
    DictationReadinessSources result{
        .permissionSummary = {granted, granted, granted},
        .installContext = AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                                            CodeSignatureStability::unknown()),
        .selectedBackend = backend,
        .activeModelId = std::nullopt,
        .downloadedModels = {},
        .persistenceIssue = std::nullopt,
    };
    if (withModel) {
        result.downloadedModels = {*WhisperModelCatalog::model(QStringLiteral("ggml-base"))};
    }
    return result;
}

TEST(DictationReadinessSourcesTest, ALocalEngineWithoutAModelIsNotReady) {
    struct Case {
        TranscriptionBackend backend;
        // Whether the backend counts as local, which is a separate question from whether it needs
        // a downloaded model.
        bool local;
    };
    const Case cases[] = {
        {TranscriptionBackend::whisperLocal, true},   {TranscriptionBackend::parakeet, true},
        {TranscriptionBackend::appleSpeech, true},    {TranscriptionBackend::cloudOpenAI, false},
        {TranscriptionBackend::cloudDeepgram, false}, {TranscriptionBackend::cloudGroq, false},
        {TranscriptionBackend::dantrelCloud, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.backend));
        EXPECT_EQ(DictationReadinessSources::isLocalBackend(c.backend), c.local);
        EXPECT_EQ(sources(c.backend, true).readiness().state.kind(), Kind::ready);
        // Being local isn't enough to block: the backend must also require a model. A local
        // backend that requires none stays ready without a download, and so does each cloud
        // backend. With a model present, as checked just above, all seven are ready.
        const bool blocked = c.local && requiresLocalModel(c.backend);
        EXPECT_EQ(sources(c.backend, false).readiness().state.kind(),
                  blocked ? Kind::localModelRequired : Kind::ready);
    }
    // A downloaded model counts even when none is the active one.
    EXPECT_TRUE(sources(TranscriptionBackend::whisperLocal, true).hasUsableLocalModel());
}

TEST(DictationReadinessSourcesTest, TheLibraryStoresProblemComesFirst) {
    // Three problems are present together: no model, a denied microphone and a library that won't
    // open. The library's is reported first.
    DictationReadinessSources broken = sources(TranscriptionBackend::whisperLocal, false);
    broken.permissionSummary.microphoneStatus = denied;
    broken.persistenceIssue = QStringLiteral("The saved library could not be opened.");
    EXPECT_EQ(broken.readiness().state.kind(), Kind::persistenceRecovery);
    // A message of nothing but whitespace counts as no problem. The next one in line then shows,
    // and the denied microphone outranks the missing model.
    broken.persistenceIssue = QStringLiteral("  \n");
    EXPECT_EQ(broken.readiness().state.kind(), Kind::missingPermissions);
}

} // namespace
} // namespace dictation_readiness_sources_tests
} // namespace velmora
