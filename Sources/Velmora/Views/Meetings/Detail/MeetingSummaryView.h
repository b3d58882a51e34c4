#pragma once

#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSnapshot.h"

#include <QWidget>

class QVBoxLayout;

namespace velmora {

// A meeting's Summary tab: the summary text and its four lists (action
// items, decisions, risks, open questions), always five cards in that
// order. Read-only; every text can be selected.
class MeetingSummaryView : public QWidget {
    Q_OBJECT

public:
    static constexpr QStringView emptyListText = u"Nothing captured here yet.";

    explicit MeetingSummaryView(QWidget* parent = nullptr);

    // Shows the snapshot's summary, replacing what was shown.
    void setSnapshot(const MeetingPresentationSnapshot& snapshot);

private:
    QWidget* summaryCard(const MeetingPresentationSnapshot& snapshot);
    QWidget* summarySection(const QString& title, const QStringList& items);

    QVBoxLayout* cards_;
};

} // namespace velmora
