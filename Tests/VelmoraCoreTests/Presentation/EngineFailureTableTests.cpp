/*
 * Checks how an engine error turns into what the user reads: a sentence, an optional recovery
 * button and an optional technical detail. Errors are packed into exception pointers and passed to
 * RecordingFailure::from, and the result is compared with expected actions built by the helpers at
 * the top. Parakeet model errors are first reduced to their text and wrapped in a
 * TranscriptionError, so they have to be recognised by their words. One test gets such errors from
 * real model folders on disk, and the last one asks EngineFailureTable directly which texts it
 * must leave alone.
 */
#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Presentation/EngineFailureTable.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Support/NetworkError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace engineFailureTableTests {

// Builds an action that opens a settings tab. The last field, the model id, stays empty here and
// is filled in by modelRow for the one case that needs it.
RecordingRecoveryAction settings(const char* title, SettingsWindowTab tab,
                                 std::optional<SettingsWindowSectionTarget> section = {}) {
    return {QString::fromUtf8(title), tab, section, std::nullopt};
}

// This action and the next open the same tab; they differ in the title and in the section, which
// is left unset here.
const RecordingRecoveryAction openDictation =
    settings("Open Dictation Settings", SettingsWindowTab::voiceSetup);
const RecordingRecoveryAction openSpeechEngine = settings(
    "Open Speech Engine", SettingsWindowTab::voiceSetup, SettingsWindowSectionTarget::speechEngine);

// Shares its title with openDictation but also targets the local models section and one model in
// it, so a mix-up of the two shows in the section and the id, not in the button text.
RecordingRecoveryAction modelRow(const char* modelId) {
    RecordingRecoveryAction action =
        settings("Open Dictation Settings", SettingsWindowTab::voiceSetup,
                 SettingsWindowSectionTarget::localModels);
    action.modelId = QString::fromUtf8(modelId);
    return action;
}

// The file name without its extension, ggml-small, is the id expected in the action, and the
// sentence calls the model Small. The folder part belongs in the technical detail only.
const QString smallModelFile =
    QStringLiteral("/home/ada/.local/share/Dantrel/Models/ggml-small.bin");

// What a user reads of one engine error: the sentence, the button, and the
// error's own words for the detail (none where the sentence is all there is).
struct FailureCase {
    const char* name;
    // An exception pointer can hold any error type, which lets one table mix Whisper,
    // transcription and network errors.
    std::exception_ptr error;
    QString message;
    // An empty value is checked too: it means that the failure must offer no button.
    std::optional<RecordingRecoveryAction> action;
    std::optional<QString> technicalDetail;
};

// Takes the error by value under its own type, because make_exception_ptr stores the static type
// it is given. Passing a derived error as its base class would slice it, and a handler for the
// derived type would no longer match.
template <typename Error>
std::exception_ptr thrown(Error error) {
    return std::make_exception_ptr(std::move(error));
}

// The Parakeet engine hands on every other failure of its model in these
// words, behind the transcription failure.
std::exception_ptr wrappedByParakeet(const std::exception& error) {
    // Only the text of the error survives this step. The original type is gone, so whatever reads
    // the failure later has nothing but the words to go by.
    return thrown(TranscriptionError::transcriptionFailed(QString::fromUtf8(error.what())));
}

// Takes the expected detail from the error type's own description, so these rows check that the
// text is handed on, not how it is phrased.
QString whisperText(WhisperError::Case errorCase, const QString& payload = {}) {
    return WhisperError::describe(errorCase, payload);
}

TEST(EngineFailureTableTests, EngineErrorsReadAsASentenceWithTheActionThatFixesThem) {
    using Whisper = WhisperError::Case;
    // These four errors have names because a row uses each of them twice: wrapped as the input,
    // and through what() as the expected detail.
    const kestrune::AsrModelsError unloadable =
        kestrune::AsrModelsError::loadingFailed("Vocabulary parsing failed");
    // Carries a full path in its text, which must turn up in the detail and stay out of the
    // sentence.
    const kestrune::AsrModelsError partial = kestrune::AsrModelsError::modelNotFound(
        "Decoder.mlmodelc", "/home/ada/.local/share/Kestrune/Models/parakeet/Decoder.mlmodelc");
    const kestrune::AsrModelsError unreachable =
        kestrune::AsrModelsError::downloadFailed("Could not connect to the server.");
    const kestrune::ASRError notLoaded(kestrune::ASRError::Case::modelLoadFailed);
    // A listed file gets its own name and row: ggml-small.bin gives "The Small model" and
    // modelRow, while custom.bin gives "The Whisper model" and the plain settings button. For
    // recognised Parakeet errors the detail is the inner text without the "Transcription failed: "
    // prefix. "No speech" matches no row, so it keeps that prefix in the sentence and gets neither
    // button nor detail.
    const FailureCase cases[] = {
        {"whisper model that will not load", thrown(WhisperError::modelLoadFailed(smallModelFile)),
         "The Small model could not be loaded.", modelRow("ggml-small"),
         "Failed to load whisper model at: " + smallModelFile},
        {"whisper file the catalogue does not list",
         thrown(WhisperError::modelLoadFailed("/tmp/custom.bin")),
         "The Whisper model could not be loaded.", openDictation,
         "Failed to load whisper model at: /tmp/custom.bin"},
        {"whisper model not in the catalogue", thrown(WhisperError::modelNotFound("ggml-huge")),
         "The selected Whisper model is not available. Choose another one in Dictation Settings.",
         openDictation, "Model not found: ggml-huge"},
        {"whisper timed out", thrown(WhisperError(Whisper::aborted)),
         "Transcription took too long and was stopped. Try a shorter recording or a faster model.",
         openDictation, whisperText(Whisper::aborted)},
        {"whisper decode failed", thrown(WhisperError(Whisper::transcriptionFailed)),
         "whisper.cpp could not transcribe this recording. Try again, or choose another model.",
         openDictation, whisperText(Whisper::transcriptionFailed)},
        {"whisper model unloaded", thrown(WhisperError(Whisper::contextReleased)),
         "The model was unloaded before transcription finished. Try again.", std::nullopt,
         whisperText(Whisper::contextReleased)},
        {"parakeet model set unloadable", wrappedByParakeet(unloadable),
         "The Parakeet model could not be loaded.", openSpeechEngine,
         QString::fromUtf8(unloadable.what())},
        {"parakeet model set incomplete", wrappedByParakeet(partial),
         "The Parakeet model could not be loaded.", openSpeechEngine,
         QString::fromUtf8(partial.what())},
        {"parakeet recognizer without models", wrappedByParakeet(notLoaded),
         "The Parakeet model could not be loaded.", openSpeechEngine,
         QString::fromUtf8(notLoaded.what())},
        {"parakeet model not downloadable again", wrappedByParakeet(unreachable),
         "The Parakeet model could not be downloaded. Check your network connection and try "
         "again.",
         openSpeechEngine, QString::fromUtf8(unreachable.what())},
        // The failures the engines' own error type names keep their texts.
        {"no model downloaded", thrown(TranscriptionError::modelNotFound()),
         "Download a local voice quality profile so Dantrel has a whisper.cpp fallback ready.",
         openDictation, std::nullopt},
        {"parakeet not downloaded", thrown(TranscriptionError::parakeetModelNotDownloaded()),
         "The Parakeet TorchScript model isn't downloaded yet. Download it from Speech Engine — a "
         "one-time ~600 MB download for on-device CPU dictation.",
         openSpeechEngine, std::nullopt},
        {"missing api key", thrown(TranscriptionError::missingAPIKey()),
         "No API key for selected provider. Add one in AI & Modes or switch to a local engine.",
         settings("Open AI & Modes", SettingsWindowTab::aiModes), std::nullopt},
        {"signed out", thrown(TranscriptionError::notSignedIn()), "Sign in to use Dantrel Cloud",
         settings("Open Account", SettingsWindowTab::advanced), std::nullopt},
        {"offline", thrown(NetworkError(NetworkError::Code::notConnectedToInternet)),
         "No internet connection. Switch to a local engine or check your network.", openDictation,
         std::nullopt},
        {"server unreachable", thrown(NetworkError(NetworkError::Code::cannotConnectToHost)),
         "Network error: " + NetworkError::describe(NetworkError::Code::cannotConnectToHost),
         openDictation, std::nullopt},
        // A wrapped failure no row knows reads as the engine error says.
        {"parakeet heard nothing", thrown(TranscriptionError::transcriptionFailed("No speech")),
         "Transcription failed: No speech", std::nullopt, std::nullopt},
    };
    for (const FailureCase& example : cases) {
        SCOPED_TRACE(example.name);
        const RecordingFailure failure = RecordingFailure::from(example.error);
        EXPECT_EQ(failure.message(), example.message);
        EXPECT_EQ(failure.recoveryAction(), example.action);
        EXPECT_EQ(failure.technicalDetail(), example.technicalDetail);
        // Also guards the table above: a path written into both the code and the expected sentence
        // would pass the comparison but fail here.
        EXPECT_FALSE(failure.message().contains(u'/')) << "a path in the sentence";
    }
}

// The model layer's own failures, made by loading real folders that are
// missing or damaged, reach the user as the Parakeet model failing to load.
TEST(EngineFailureTableTests, ADamagedParakeetModelFolderReadsAsAModelThatWillNotLoad) {
    // Deletes the folder and its contents when the test ends, including when an ASSERT returns
    // early.
    QTemporaryDir root;
    // This path is only named. Nothing creates it, so loading meets a folder that does not exist.
    const std::filesystem::path missing = root.filePath("Encoder.mlmodelc").toStdString();
    const std::filesystem::path damaged = root.filePath("Decoder.mlmodelc").toStdString();
    std::filesystem::create_directories(damaged);
    // The file name comes from MLModel itself, so the broken description sits exactly where the
    // loader looks for it.
    QFile description(
        QString::fromStdString((damaged / kestrune::ml::MLModel::descriptionFileName).string()));
    ASSERT_TRUE(description.open(QIODevice::WriteOnly));
    // The opening brace starts an object, but no quoted key follows, so a JSON parser has to
    // reject it.
    description.write("{ not json");
    // Closing flushes the buffered bytes to disk; without it the loader could read a file that is
    // still empty.
    description.close();
    // Here the folder exists but holds no description, which differs from both a missing folder
    // and an unreadable description.
    const std::filesystem::path empty = root.filePath("Joint.mlmodelc").toStdString();
    std::filesystem::create_directories(empty);

    for (const std::filesystem::path& folder : {missing, damaged, empty}) {
        SCOPED_TRACE(folder.string());
        std::exception_ptr error;
        try {
            // Loading is expected to throw for each of the three folders. If it returned normally,
            // error would stay null.
            kestrune::ml::MLModel::load(folder, {});
        } catch (const std::exception& loadError) {
            // Built inside the handler because the text behind what() belongs to the caught
            // exception; the wrapper copies it.
            error = wrappedByParakeet(loadError);
        }
        // Stops a load that wrongly succeeded from passing a null exception pointer on to
        // RecordingFailure::from.
        ASSERT_TRUE(error);
        const RecordingFailure failure = RecordingFailure::from(error);
        EXPECT_EQ(failure.message(), "The Parakeet model could not be loaded.");
        EXPECT_EQ(failure.recoveryAction(), openSpeechEngine);
        ASSERT_TRUE(failure.technicalDetail());
        // The sentence is the same for the three folders, so the detail has to say which one
        // failed. The check before it makes the dereference valid.
        EXPECT_TRUE(failure.technicalDetail()->contains(QString::fromStdString(folder.string())));
    }
}

TEST(EngineFailureTableTests, OnlyTheEnginesOwnWordsAreRecognised) {
    EXPECT_FALSE(EngineFailureTable::failure(QStringLiteral("Disk full — nothing written")));
    // The opening words alone do not count: the engine's real text goes on with "at:" and a path,
    // as in "Failed to load whisper model at: /tmp/custom.bin".
    EXPECT_FALSE(EngineFailureTable::failure(QStringLiteral("Failed to load whisper model")));
    // A sentence the user already sees is output, not engine text, so feeding it back must not
    // match.
    EXPECT_FALSE(
        EngineFailureTable::failure(QStringLiteral("The Small model could not be loaded.")));
    // An unrecognised error keeps its own words and gets no button. The long dash also checks that
    // the bytes from what() are decoded as UTF-8.
    EXPECT_EQ(RecordingFailure::from(thrown(std::runtime_error("Disk full — nothing written"))),
              RecordingFailure::generic("Disk full — nothing written", std::nullopt));
}

} // namespace engineFailureTableTests
} // namespace velmora
