#pragma once

#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Enhancement/Translation/TranslationStrategy.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionOutput.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"

#include <QString>
#include <QStringView>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

// The steps of one file once its job began: the file pipeline transcribes
// it, then the mode's route decides on the rewrite, the translation and the
// output format. Agent and Command modes never run a file as a spoken
// command: the cleaned transcript is the result.
//
// Holds only the operations it is given; whoever makes it binds them to the
// job's session, so a superseded job's operations report nothing and end the
// steps with CancellationError. An error of the transcription, the
// translation planning or the translation ends the steps as it is, the stage
// and the enhancing flag then left as they were: the job's failure handling
// resets them. Made for one job and dropped with it; main thread only.
class FileTranscriptionWorkflowCoordinator {
public:
    // One file and the settings its job read when it began.
    struct Request {
        std::filesystem::path inputURL{};
        // None detects the language.
        std::optional<QString> language{};
        QString backendDisplayName{};
        std::optional<QString> modelName{};
        TextProcessingOptions processingOptions{};
        // The mode of the application in front.
        TranscriptionMode mode{};
        // The output-format setting.
        QString outputFormat{};
    };

    // What the steps made of the file.
    struct Outcome {
        QString text{};
        AudioFileTranscriptionOutput audioOutput{};
        // The mode asked for a rewrite.
        bool isAIEnhanced = false;

        bool operator==(const Outcome&) const = default;
    };

    using TranscribeFile = std::function<QCoro::Task<AudioFileTranscriptionOutput>(
        std::filesystem::path inputURL, std::optional<QString> language, QString backendDisplayName,
        std::optional<QString> modelName, TextProcessingOptions processingOptions,
        std::stop_token stop)>;
    // Never fails.
    using Enhance = std::function<QCoro::Task<QString>(QString text, TranscriptionMode mode)>;
    using PlanTranslation = std::function<TranslationStrategy(
        std::optional<QString> detectedLanguage, const TranscriptionMode& mode)>;
    using ApplyTranslation =
        std::function<QCoro::Task<QString>(QString text, TranslationStrategy strategy)>;
    using ApplyOutputFormat = std::function<QString(const QString& text, const QString& format)>;

    // All required.
    struct Operations {
        TranscribeFile transcribeFile{};
        Enhance enhance{};
        PlanTranslation planTranslation{};
        ApplyTranslation applyTranslation{};
        ApplyOutputFormat applyOutputFormat{};
        // None once the steps are done.
        std::function<void(std::optional<QString> stage)> onProcessingStage{};
        // The cleaned transcript before any rewrite.
        std::function<void(const QString& text)> onRawTranscription{};
        std::function<void(bool enhancing)> onEnhancingState{};
    };

    static constexpr QStringView transcribingStage = u"Transcribing file…";
    static constexpr QStringView enhancingStage = u"Enhancing with AI…";
    static constexpr QStringView translatingStage = u"Translating…";

    // Throws std::invalid_argument when an operation is missing.
    explicit FileTranscriptionWorkflowCoordinator(Operations operations);

    // This object must outlive the returned task.
    QCoro::Task<Outcome> execute(Request request, std::stop_token stop = {}) const;

private:
    const Operations operations_;
};

} // namespace velmora
