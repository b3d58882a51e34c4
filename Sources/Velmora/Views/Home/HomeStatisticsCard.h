#pragma once

#include "Velmora/Design/VLCard.h"

#include <functional>

class QPushButton;

namespace velmora {

class StatBadge;
class TranscriptionHistoryManager;

// The Library's totals on the Dictation home: dictations, words, voice
// time, then (dimmed) words per minute and the average length, with a link
// to the transcripts. There are none to show while the Library holds no
// dictation (a failed take is none); the home shows and hides the card.
class HomeStatisticsCard : public VLCard {
    Q_OBJECT

public:
    HomeStatisticsCard(const TranscriptionHistoryManager& history,
                       std::function<void()> viewTranscripts, ContinuousClock& clock,
                       QWidget* parent = nullptr);

    // Whether the Library holds a dictation to count.
    bool hasStatistics() const;
    // Reads the totals again.
    void refresh();

    // The badges in order: Dictations, Words captured, Voice time, WPM,
    // Avg Length.
    const QList<StatBadge*>& badges() const { return badges_; }
    QPushButton& viewTranscriptsButton() const { return *viewTranscripts_; }

private:
    const TranscriptionHistoryManager& history_;
    QList<StatBadge*> badges_;
    QPushButton* viewTranscripts_;
};

} // namespace velmora
