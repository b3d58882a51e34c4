#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QScrollArea;

namespace velmora {

class MeetingLiveCaptureControlCard;
class MeetingLiveCaptureSession;

// Keeps a capture's meters and Stop button on screen: when a capture starts,
// and whenever the page or a watched control card changes size while it
// runs (the first meeting's row replaces the first-run page, the meters
// appear), the scroll area scrolls as little as it must to show the shown
// card's live controls. Once the user scrolls during the capture, the page
// stays where they put it until the next capture. Owned by the scroll area,
// whose page must be set first.
class MeetingLiveCaptureInView final : public QObject {
public:
    MeetingLiveCaptureInView(QScrollArea& area, MeetingLiveCaptureSession& session);

    // A card that may be the one shown while a capture runs.
    void watch(MeetingLiveCaptureControlCard& card);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followPhase();
    // After the layouts settle.
    void scheduleBringIntoView();
    void bringIntoView();

    QScrollArea& area_;
    MeetingLiveCaptureSession& session_;
    QList<QPointer<MeetingLiveCaptureControlCard>> cards_;
    bool keeps_ = false;
    bool isScheduled_ = false;
};

} // namespace velmora
