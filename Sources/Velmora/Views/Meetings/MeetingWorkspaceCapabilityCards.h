#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace velmora {

class MeetingCapabilityCard;

// What an empty meetings workspace can do: imported recordings always, and
// live capture beside it when the build offers a text for it. The cards
// share the row's width.
class MeetingWorkspaceCapabilityCards : public QWidget {
    Q_OBJECT

public:
    MeetingWorkspaceCapabilityCards(const QString& importedCapabilityDetail,
                                    const std::optional<QString>& liveCaptureCapabilityDetail,
                                    ContinuousClock& clock, QWidget* parent = nullptr);

    const MeetingCapabilityCard& importedCard() const { return *imported_; }
    // None when no live-capture detail was given.
    const MeetingCapabilityCard* liveCaptureCard() const { return liveCapture_; }

private:
    MeetingCapabilityCard* imported_;
    MeetingCapabilityCard* liveCapture_ = nullptr;
};

} // namespace velmora
