#include "CopyFeedbackController.h"

#include <QPointer>

namespace velmora {

CopyFeedbackController::CopyFeedbackController(ContinuousClock& clock, QObject* parent)
    : QObject(parent), clock_(clock) {}

CopyFeedbackController::~CopyFeedbackController() = default;

void CopyFeedbackController::trigger(ContinuousClock::Duration resetAfter) {
    setCopied(true);
    resetTask_.cancel();
    // The reset holds the controller weakly: a controller gone before the
    // delay ends is not kept alive, and the reset then does nothing.
    const QPointer<CopyFeedbackController> controller(this);
    resetTask_ = DelayedMainActorTask::schedule(clock_, resetAfter, [controller] {
        if (controller) {
            controller->setCopied(false);
        }
    });
}

void CopyFeedbackController::cancelPendingReset() {
    resetTask_.cancel();
    resetTask_ = DelayedMainActorTask::Handle();
}

void CopyFeedbackController::setCopied(bool copied) {
    if (copied == copied_) {
        return;
    }
    copied_ = copied;
    Q_EMIT copiedChanged(copied_);
}

} // namespace velmora
