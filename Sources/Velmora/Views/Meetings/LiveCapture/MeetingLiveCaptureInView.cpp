/*
 * Keeps a control card's live controls on screen in a scroll area while a capture runs. The flag
 * keeps_ ties the parts together: entering the capturing phase sets it, and leaving that phase or
 * scrolling by hand clears it. While it is set, a resize or show of the page or of a watched card
 * queues a pass that scrolls to the first visible card.
 */
#include "MeetingLiveCaptureInView.h"

#include "MeetingLiveCaptureControlCard.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace velmora {
namespace {

// Room left above and below the controls, so they do not touch the edge.
constexpr int edgeMargin = 16;

} // namespace

MeetingLiveCaptureInView::MeetingLiveCaptureInView(QScrollArea& area,
                                                   MeetingLiveCaptureSession& session)
    : QObject(&area), area_(area), session_(session) {
    connect(&session_, &MeetingLiveCaptureSession::phaseChanged, this,
            &MeetingLiveCaptureInView::followPhase);
    // Moves of the user's (wheel, keys, the bar), not the ones made here.
    connect(area_.verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { keeps_ = false; });
    if (QWidget* page = area_.widget()) {
        page->installEventFilter(this);
    }
    // A capture already under way sends no phase change to react to, so the flag is set here and
    // the next resize or show does the scrolling.
    keeps_ = session_.phase() == MeetingLiveCapturePhase::capturing;
}

void MeetingLiveCaptureInView::watch(MeetingLiveCaptureControlCard& card) {
    cards_.append(&card);
    card.installEventFilter(this);
}

bool MeetingLiveCaptureInView::eventFilter(QObject* watched, QEvent* event) {
    if (keeps_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        scheduleBringIntoView();
    }
    return QObject::eventFilter(watched, event);
}

void MeetingLiveCaptureInView::followPhase() {
    const bool capturing = session_.phase() == MeetingLiveCapturePhase::capturing;
    if (capturing && !keeps_) {
        keeps_ = true;
        scheduleBringIntoView();
    } else if (!capturing) {
        keeps_ = false;
    }
}

void MeetingLiveCaptureInView::scheduleBringIntoView() {
    if (isScheduled_) {
        return;
    }
    isScheduled_ = true;
    // The zero timer waits for control to return to the event loop, so a burst of resizes leads to
    // one scroll. The flag is cleared first, so that events caused by the scroll can queue another
    // pass.
    QTimer::singleShot(0, this, [this] {
        isScheduled_ = false;
        bringIntoView();
    });
}

void MeetingLiveCaptureInView::bringIntoView() {
    QWidget* page = area_.widget();
    // Checked again because the user may have scrolled, or the capture ended, since the pass was
    // queued.
    if (!keeps_ || page == nullptr) {
        return;
    }
    for (const QPointer<MeetingLiveCaptureControlCard>& card : cards_) {
        if (card == nullptr || !card->isVisibleTo(page)) {
            continue;
        }
        const QRect controls = card->liveControlsRect();
        const QPoint topLeft = card->mapTo(page, controls.topLeft());
        const QRect shown(topLeft, controls.size());
        // ensureVisible takes a point and margins around it, so the rectangle is passed as its
        // centre and half sizes. Controls 132 high give 66 + 16 = 82 on each side of the centre.
        area_.ensureVisible(shown.center().x(), shown.center().y(), shown.width() / 2 + edgeMargin,
                            shown.height() / 2 + edgeMargin);
        return;
    }
}

} // namespace velmora
