#pragma once

#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessRecommendation.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSnapshot.h"
#include "VelmoraCore/Meetings/Presentation/MeetingTranscriptPresentationSupport.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QVBoxLayout;

namespace velmora {

class MeetingsPanel;

// A meeting's Transcript tab: one card per transcript that the search keeps,
// with its language, quality verdict and issues, the audio diagnostics of an
// imported file and the recommended local reprocess runs. A picker switches
// every card between the cleaned and the raw text when some raw text
// differs. The only state is that choice, which starts cleaned.
class MeetingTranscriptView : public QWidget {
    Q_OBJECT

public:
    using Reprocess = std::function<void(const MeetingTranscriptArtifact&,
                                         const TranscriptionReprocessRecommendation&)>;

    // Said once under the recommendations, whose details leave it out.
    static constexpr QStringView reprocessNote =
        TranscriptionReprocessRecommendation::keepsCurrentNote;

    explicit MeetingTranscriptView(QWidget* parent = nullptr);

    // Shows the snapshot's transcripts narrowed by the search text. Without
    // `onReprocess` every reprocess button is disabled.
    void setContent(const MeetingPresentationSnapshot& snapshot, const QString& searchText,
                    Reprocess onReprocess);

    TranscriptTextDisplayMode textDisplayMode() const { return textDisplayMode_; }
    void setTextDisplayMode(TranscriptTextDisplayMode mode);

private:
    void rebuild();
    QWidget* modePicker();
    QWidget* transcriptCard(const MeetingTranscriptArtifact& artifact);
    QWidget* headerRow(const MeetingTranscriptArtifact& artifact, QWidget* parent);
    QWidget* qualityCard(const TranscriptionQualityReport& report, QWidget* parent);
    QWidget* reprocessCard(const MeetingTranscriptArtifact& artifact, QWidget* parent);
    QWidget* audioDiagnosticsCard(const TranscriptionImportAudioDiagnostics& diagnostics,
                                  QWidget* parent);
    QWidget* messageCard(const QString& name, const QString& text, const QColor& color);

    QVBoxLayout* content_;
    MeetingPresentationSnapshot snapshot_;
    QString searchText_;
    Reprocess onReprocess_;
    TranscriptTextDisplayMode textDisplayMode_ = TranscriptTextDisplayMode::cleaned;
    bool built_ = false;
};

} // namespace velmora
