#pragma once

#include "VLTransition.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace velmora {

class VLAnimationDriver;
class VLAnimationPreset;
class VLTransitionEffect;

// Shows and hides one widget through a transition timed by a continuous
// clock. While it enters or leaves, the widget keeps its place in the
// layout and draws through a transition effect; at rest it draws directly
// and a left widget is hidden. A change of direction half-way turns the
// transition around from where it stands. Lives as long as its widget (it
// is the widget's child). Main thread only.
class VLAnimatedVisibility : public QObject {
    Q_OBJECT

public:
    // Shows or hides `target` at once, as `presented` says.
    VLAnimatedVisibility(QWidget& target, VLTransition transition, bool presented,
                         ContinuousClock& clock);
    ~VLAnimatedVisibility() override;

    // Lets the widget enter or leave along `animation`.
    void setPresented(bool presented, const VLAnimationPreset& animation);
    // Shows or hides the widget at once, ending any transition.
    void setPresentedImmediately(bool presented);
    // A widget in place enters once more from away, as new content in the
    // same place does (a cross-fade under an opacity transition); a left
    // widget stays hidden.
    void reenter(const VLAnimationPreset& animation);
    // Lets the widget leave along `animation`, then deletes it.
    void leaveAndDelete(const VLAnimationPreset& animation);

    // Where the widget is going (or is): entering or in place.
    bool isPresented() const { return presented_; }
    bool isTransitioning() const;
    // 0 away … 1 in place.
    double progress() const;
    VLTransition::Frame currentFrame() const;
    const VLTransition& transition() const { return transition_; }

Q_SIGNALS:
    // The widget came to rest, in place or hidden.
    void settled(bool presented);

private:
    void apply(double progress);
    void settle();
    bool canAnimate() const;
    void removeEffect();

    QWidget& target_;
    const VLTransition transition_;
    VLAnimationDriver* driver_;
    QPointer<VLTransitionEffect> effect_;
    bool presented_;
    bool deleteWhenLeft_ = false;
};

} // namespace velmora
