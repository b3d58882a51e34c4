#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QWidget>

namespace velmora {

class VLAnimationDriver;
class VLLabel;

// The progress above every step but the first: one capsule segment per step,
// those up to the current step filled with the brand gradient, over the
// caption "Step n of m". A change of step fills or empties the segments along
// the standard curve. It is a band of its own over the steps: opaque, with a
// hairline along its bottom edge and room under the caption, so content
// scrolling under it never meets the caption.
class OnboardingProgressHeader : public QWidget {
    Q_OBJECT

public:
    OnboardingProgressHeader(ContinuousClock& clock, QWidget* parent = nullptr);

    // Shows `currentStep` (counting from 0) of `totalSteps`.
    void setProgress(int currentStep, int totalSteps);

    int segmentCount() const { return totalSteps_; }
    // Segments filled once the row comes to rest.
    int filledSegmentCount() const;
    QString caption() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Segments;

    int currentStep_ = 0;
    int totalSteps_ = 0;
    VLAnimationDriver* fill_;
    Segments* segments_;
    VLLabel* caption_;
};

} // namespace velmora
