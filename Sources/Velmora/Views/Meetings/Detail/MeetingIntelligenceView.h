#pragma once

#include "VelmoraCore/Library/Meetings/ActionItemStatus.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSnapshot.h"

#include <QColor>
#include <QWidget>

class QVBoxLayout;

namespace velmora {

class MeetingsPanel;

// A meeting's Intelligence tab: the participants, action items and topics
// found in it, each list in a card of its own and shown only when it holds
// something; a card that says nothing was found when all three are empty.
// Read-only; every text can be selected.
class MeetingIntelligenceView : public QWidget {
    Q_OBJECT

public:
    static constexpr QStringView emptyTitle = u"No entities extracted yet";
    static constexpr QStringView emptyDetail =
        u"Participants, action items, and topics are extracted automatically after "
        u"transcription. Configure an AI provider in Setup for richer extraction.";

    explicit MeetingIntelligenceView(QWidget* parent = nullptr);

    void setSnapshot(const MeetingPresentationSnapshot& snapshot);

    // Processing blue, success or warning.
    static QColor statusColor(ActionItemStatus status);

private:
    MeetingsPanel* entitySection(const QString& name, const QString& title, const QString& icon,
                                 QLayout* content);
    QWidget* participantChip(const MeetingParticipant& participant, QWidget* parent);
    QWidget* actionItemRow(const MeetingActionItem& item, QWidget* parent);
    QWidget* emptyCard();

    QVBoxLayout* sections_;
};

} // namespace velmora
