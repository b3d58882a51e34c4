#pragma once

#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessProfile.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessRecommendation.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Meetings/Import/MeetingImportRetranscriptionKind.h"
#include "VelmoraCore/Meetings/MeetingImportCoordinator.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"

#include <QString>
#include <QStringView>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

// The meeting workspace's import runs, one at a time: a picked recording
// imported as a meeting, or an imported meeting transcribed again as a retry
// (no recommendation) or a replacement (a recommended profile).
//
// A run reads the settings, makes a coordinator of its own, runs it and
// tells its listener, in this order: that it started (title, stage, safety
// line), the new meeting as soon as it exists (imports only), and how it
// ended (the sentence to show and the meeting to show). Starting a run stops
// the one in flight, whose later reports are dropped. A run that came back
// after its cancellation ends as cancelled. A run goes on after this object
// is gone (its coordinator lives in the run) but reports nothing then. Main
// thread only.
class MeetingImportRun {
public:
    // What a run reads of the settings when it starts.
    struct Settings {
        // None: automatic detection.
        std::optional<QString> language{};
        QString backendDisplayName{};
        std::optional<QString> modelName{};
        TextProcessingOptions processingOptions{};
    };

    // What a run needs from outside.
    struct Ports {
        // A new coordinator for every run; no run starts without one.
        std::function<std::unique_ptr<MeetingImportCoordinator>()> makeCoordinator{};
        std::function<Settings()> settings = [] {
            return Settings{};
        };
    };

    // What the user chose for an import.
    struct ImportChoice {
        std::filesystem::path file{};
        // Blank: the file's name without extension.
        QString title{};
        std::optional<QUuid> templateID{};
        // None for the standard processing.
        std::optional<TranscriptionReprocessProfile> initialReprocessProfile{};
    };

    // A run under way: what the status card shows while it runs.
    struct Started {
        QString title{};
        // importStage, retryStage or reprocessStage.
        QString stage{};
        // The reassurance line of a retry or a replacement.
        std::optional<QString> safetyDetail{};
    };

    // How a run ended.
    struct Ended {
        enum class Result { succeeded, failed, cancelled };
        Result result = Result::succeeded;
        // On success "Imported <title>", "Re-transcribed <title>" or
        // "Reprocessed <title>"; else the failure or cancellation sentence.
        QString message{};
        // The meeting to show: the run's meeting on success, and an import's
        // meeting that came back after its cancellation.
        std::optional<QUuid> meetingToShow{};
    };

    struct Listener {
        std::function<void(const Started&)> started = [](const Started&) {
        };
        // Right after an import first saved its meeting.
        std::function<void(const MeetingCaptureRecord&)> meetingCreated =
            [](const MeetingCaptureRecord&) {
            };
        // The run no longer counts as running when this is called.
        std::function<void(const Ended&)> ended = [](const Ended&) {
        };
    };

    static constexpr QStringView importStage = u"Transcribing";
    static constexpr QStringView retryStage = u"Retrying";
    static constexpr QStringView reprocessStage = u"Reprocessing";
    static constexpr QStringView importCancelledText = u"Import cancelled";

    MeetingImportRun(Ports ports, Listener listener);

    bool isRunning() const;
    // A cancellation was asked for and the run has not ended yet.
    bool cancellationRequested() const;

    // Each answers whether the run started: none starts without a
    // coordinator.
    [[nodiscard]] bool startImport(const ImportChoice& choice);
    [[nodiscard]] bool
    startRetranscription(const MeetingCaptureRecord& meeting,
                         const std::optional<TranscriptionReprocessRecommendation>& recommendation);
    // Asks the run in flight to stop; it ends as cancelled.
    void cancel();

private:
    // The listener and the run in flight, shared with the runs' tasks.
    struct Current;
    // How a run's ending is worded: a retranscription's sentences, or an
    // import's.
    struct Wording {
        std::optional<MeetingImportRetranscriptionKind> retranscription{};
        QString successVerb{};
    };
    using Work = std::function<QCoro::Task<MeetingCaptureRecord>(MeetingImportCoordinator&,
                                                                 std::stop_token)>;

    // None without the port, or when the port has none to give.
    std::unique_ptr<MeetingImportCoordinator> makeCoordinator() const;
    // Stops the run in flight, reports the new one and answers its
    // generation and stop token.
    std::pair<quint64, std::stop_token> begin(const Started& started);
    static QCoro::Task<> run(std::weak_ptr<Current> current, quint64 generation,
                             std::unique_ptr<MeetingImportCoordinator> coordinator, Work work,
                             std::stop_token stopToken, Wording wording);
    // The current run's state, or none when the run was replaced or this
    // object is gone.
    static std::shared_ptr<Current> reportable(const std::weak_ptr<Current>& current,
                                               quint64 generation);
    static Ended ending(const Wording& wording, const std::optional<MeetingCaptureRecord>& meeting,
                        const std::exception_ptr& failure, bool stopRequested);

    Ports ports_;
    std::shared_ptr<Current> current_;
};

} // namespace velmora
