#pragma once

#include "VelmoraCore/FileTranscription/HistoryRetranscriptionTarget.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>

class QMenu;

namespace velmora {

class AppState;
class TranscriptionHistoryManager;

// What the pill offers for the text it just delivered: copy, insert again,
// and the Library actions of the record holding that text (favourite,
// transcribe again with another engine, show the audio file, edit, delete),
// or only a way to the Transcripts list when no record holds it. Menus are
// built afresh each time, from the Library as it is then; an item chosen
// after its record went away does nothing.
class RecordingPillTranscriptActions final : public QObject {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> copy;
        std::function<void(MainWindowTab)> openMainTab;
        // Shows an audio file in the file manager.
        std::function<void(const std::filesystem::path&)> revealFile;
    };

    RecordingPillTranscriptActions(AppState& appState, TranscriptionHistoryManager& history,
                                   Callbacks callbacks, QObject* parent = nullptr);

    // The newest record of the Library's current list whose text is exactly
    // the delivered text; none for an empty text.
    std::optional<TranscriptionRecord> resolvedLastRecord() const;

    // Copy, Insert, a divider, then the Library actions.
    void addActionsMenu(QMenu& menu);
    // The Library actions of the delivered text.
    void addMoreActions(QMenu& menu);

    void insertLastTranscription();
    void retranscribeLast(const TranscriptionRecord& record,
                          const HistoryRetranscriptionTarget& target);
    void revealAudio(const TranscriptionRecord& record);
    void openTranscripts();

private:
    // The record as the Library holds it now, none once deleted.
    std::optional<TranscriptionRecord> current(const QUuid& id) const;

    AppState& appState_;
    TranscriptionHistoryManager& history_;
    Callbacks callbacks_;
};

} // namespace velmora
