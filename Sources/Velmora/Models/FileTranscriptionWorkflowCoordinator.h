#pragma once

#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Enhancement/Translation/TranslationStrategy.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionOutput.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace velmora {

// The steps of one file job after the file has been picked: transcription
// through the file pipeline, then the mode's route, the rewrite, the
// translation and the output format. Every step that touches the
// application is an operation given at construction; the coordinator owns
// only their order and what each route skips. Agent and Command modes never
// run a file as a spoken command: the cleaned transcript is the result.
class FileTranscriptionWorkflowCoordinator final {
public:
    using TranscribeFile = std::function<QCoro::Task<AudioFileTranscriptionOutput>(
        std::filesystem::path inputURL, std::optional<QString> language, QString backendDisplayName,
        std::optional<QString> modelName, TextProcessingOptions processingOptions)>;
    // Never fails.
    using Enhance = std::function<QCoro::Task<QString>(QString text, TranscriptionMode mode)>;
    using PlanTranslation = std::function<TranslationStrategy(
        std::optional<QString> detectedLanguage, const TranscriptionMode& mode)>;
    using ApplyTranslation =
        std::function<QCoro::Task<QString>(QString text, TranslationStrategy strategy)>;
    using ApplyOutputFormat = std::function<QString(const QString& text, const QString& format)>;
    using OnProcessingStage = std::function<void(std::optional<QString> stage)>;
    using OnRawTranscription = std::function<void(const QString& text)>;
    using OnEnhancingState = std::function<void(bool enhancing)>;

    // All required.
    struct Operations {
        TranscribeFile transcribeFile{};
        Enhance enhance{};
        PlanTranslation planTranslation{};
        ApplyTranslation applyTranslation{};
        ApplyOutputFormat applyOutputFormat{};
        OnProcessingStage onProcessingStage{};
        OnRawTranscription onRawTranscription{};
        OnEnhancingState onEnhancingState{};
    };

    struct Request {
        std::filesystem::path inputURL{};
        // None detects the language.
        std::optional<QString> language{};
        QString backendDisplayName{};
        std::optional<QString> modelName{};
        TextProcessingOptions processingOptions{};
        TranscriptionMode mode{};
        // The output-format setting.
        QString outputFormat{};
    };

    struct Outcome {
        QString text{};
        AudioFileTranscriptionOutput audioOutput{};
        // The mode asked for a rewrite.
        bool isAIEnhanced = false;

        bool operator==(const Outcome&) const = default;
    };

    // Throws std::invalid_argument when an operation is missing.
    explicit FileTranscriptionWorkflowCoordinator(Operations operations);

    // Errors of transcription, translation planning and translation end
    // the run unchanged; the stage and the enhancing flag are then left as
    // they were for the caller to reset.
    QCoro::Task<Outcome> execute(Request request) const;

    static const QString transcribingStage;
    static const QString enhancingStage;
    static const QString translatingStage;

private:
    Operations operations_;
};

} // namespace velmora
