#pragma once

#include "VelmoraCore/FileTranscription/HistoryRetranscriptionTarget.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class TranscriptionEngineFactory;
class TranscriptionHistoryManager;

// Transcribes one library item again, as one sequence: the language setting
// is read (automatic detects the language again rather than repeating the
// record's earlier detection); the target's own engine and model transcribe
// the item's audio (a local target decodes with its model, the active one
// stays active); the text is cleaned with the user's clean-up settings; the
// derived record is added and its text published. A failure is shown (over
// whatever the state showed, a running dictation or file job too), logged
// and thrown.
//
// The application is reached through the ports and the listener; a run goes
// on after this object is gone, reports nothing then and its engine step
// ends with CancellationError. Main thread only.
class HistoryRetranscriptionRun {
public:
    // What a run needs from outside. All required.
    struct Ports {
        // The derived record's creation time.
        std::function<QDateTime()> now{};
        // The application state's log.
        QMessageLogger::CategoryFunction log = nullptr;
    };

    // What the application shows of a run. All required.
    struct Listener {
        // The derived record's text becomes the last transcription.
        std::function<void(const QString& text)> retranscribed{};
        // The failure, shown as the recording failure.
        std::function<void(std::exception_ptr error)> failed{};
    };

    // The engines come from engines, its model manager names the local
    // models; both must outlive this object. Throws std::invalid_argument
    // when a port or a report is missing.
    HistoryRetranscriptionRun(const TranscriptionEngineFactory& engines, AppPreferences preferences,
                              Ports ports, Listener listener);

    // What one record can be transcribed again with.
    using TargetsOfRecord =
        std::function<QList<HistoryRetranscriptionTarget>(const TranscriptionRecord& record)>;

    // The downloaded Whisper models, then every model of each cloud provider
    // with a stored key; the platform recognizer is never offered here.
    QList<HistoryRetranscriptionTarget> targets(const TranscriptionRecord& record) const;
    // targets() for many records from one reading of the models and the
    // stored keys (a key is a keyring lookup): for the rows of one list,
    // which may stand for a while, but not across a change of either.
    TargetsOfRecord targetsAsNow() const;

    // The derived record, added to historyManager. Throws the failure after
    // reporting it.
    QCoro::Task<TranscriptionRecord> retranscribe(TranscriptionRecord record,
                                                  HistoryRetranscriptionTarget target,
                                                  TranscriptionHistoryManager& historyManager,
                                                  std::stop_token stop = {}) const;

private:
    // The services, ports and listener, shared with the running runs.
    struct Connection {
        const TranscriptionEngineFactory* engines;
        AppPreferences preferences;
        Ports ports;
        Listener listener;
    };

    static QCoro::Task<TranscriptionRecord>
    run(std::weak_ptr<const Connection> connection, std::optional<QString> selectedLanguage,
        TranscriptionRecord record, HistoryRetranscriptionTarget target,
        TranscriptionHistoryManager& historyManager, std::stop_token stop);
    static void fail(const std::weak_ptr<const Connection>& connection, std::exception_ptr error);

    std::shared_ptr<const Connection> connection_;
};

} // namespace velmora
