#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QObject>

#include <chrono>

namespace velmora {

// The "copied" feedback of a copy button: true from a copy until a delay
// after the last copy. One per view that shows a copy button; a view that
// goes away cancels the pending reset. Main thread only.
class CopyFeedbackController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)

public:
    // The delay every copy button passes.
    static constexpr std::chrono::milliseconds standardResetDelay{1500};

    explicit CopyFeedbackController(ContinuousClock& clock, QObject* parent = nullptr);
    ~CopyFeedbackController() override;

    bool copied() const { return copied_; }

    // Shows the feedback and (re)starts the delay after which it goes.
    void trigger(ContinuousClock::Duration resetAfter = standardResetDelay);
    // Drops the pending reset; the feedback stays as it is.
    void cancelPendingReset();

Q_SIGNALS:
    void copiedChanged(bool copied);

private:
    void setCopied(bool copied);

    ContinuousClock& clock_;
    bool copied_ = false;
    DelayedMainActorTask::Handle resetTask_;
};

} // namespace velmora
