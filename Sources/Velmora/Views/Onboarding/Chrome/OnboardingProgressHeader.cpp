/*
 * Draws the step progress as a row of segments over a caption. setProgress() stores the step and
 * the total, then moves one animated fill value towards the step's index. Each change of that
 * value repaints the Segments child, which reads the total and the fill straight from the header
 * instead of holding copies. The header itself paints the band behind both children.
 */
#include "OnboardingProgressHeader.h"

#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingBand.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {
namespace {

constexpr int segmentHeight = VLSpacing::xSmall;
constexpr int segmentSpacing = VLSpacing::xxSmall;

} // namespace

// The row of segments; segment i is filled as far as the animated fill
// value has passed i.
class OnboardingProgressHeader::Segments : public QWidget {
public:
    Segments(const OnboardingProgressHeader& header, QWidget* parent)
        : QWidget(parent), header_(header) {
        setObjectName(QStringLiteral("onboardingProgressSegments"));
        setFixedHeight(segmentHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const int count = header_.totalSteps_;
        // Before the first setProgress() the total is 0 and nothing is drawn; the check also keeps
        // the division below away from zero.
        if (count <= 0) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A row of n segments has n - 1 gaps: 5 segments in 216 pixels with gaps of 4 are (216 -
        // 16) / 5 = 40 wide.
        const double width = (this->width() - segmentSpacing * (count - 1.0)) / count;
        const double fill = header_.fill_->value();
        for (int segment = 0; segment < count; ++segment) {
            const QRectF bounds(segment * (width + segmentSpacing), 0, width, height());
            QPainterPath capsule;
            const double radius = VLRadius::capsule(bounds);
            capsule.addRoundedRect(bounds, radius, radius);
            painter.fillPath(capsule, VLColor::surfaceElevated());
            // The fill counts steps from 0, so the + 1 fills the current segment too. Halfway from
            // step 1 to step 2 the fill is 1.5: segments 0 and 1 clamp to 1, segment 2 gets 0.5
            // and segment 3 clamps to 0.
            const double filled = std::clamp(fill - segment + 1.0, 0.0, 1.0);
            if (filled > 0) {
                QLinearGradient gradient(bounds.topLeft(), bounds.topRight());
                gradient.setColorAt(0, VLColor::primary());
                gradient.setColorAt(1, VLColor::accent());
                // The fraction becomes opacity over the whole capsule, not a part of its width, so
                // a segment fades in above its track.
                painter.setOpacity(filled);
                painter.fillPath(capsule, gradient);
                // Back to full, or the next segment's track would be drawn faded.
                painter.setOpacity(1);
            }
        }
    }

private:
    const OnboardingProgressHeader& header_;
};

OnboardingProgressHeader::OnboardingProgressHeader(ContinuousClock& clock, QWidget* parent)
    : QWidget(parent), fill_(new VLAnimationDriver(clock, 0.0, this)) {
    setObjectName(QStringLiteral("onboardingProgressHeader"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::xxLarge, VLSpacing::large, VLSpacing::xxLarge,
                               VLSpacing::medium);
    column->setSpacing(VLSpacing::xSmall);
    segments_ = new Segments(*this, this);
    column->addWidget(segments_);
    caption_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    caption_->setObjectName(QStringLiteral("onboardingProgressCaption"));
    caption_->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption_);
    connect(fill_, &VLAnimationDriver::valueChanged, segments_, qOverload<>(&QWidget::update));
}

void OnboardingProgressHeader::setProgress(int currentStep, int totalSteps) {
    // Read before totalSteps_ is overwritten. A total of 0 means no step has been shown yet, so
    // the first call jumps to its step instead of animating up from 0.
    const bool first = totalSteps_ == 0;
    currentStep_ = currentStep;
    totalSteps_ = totalSteps;
    if (first) {
        fill_->jumpTo(currentStep);
    } else if (fill_->targetValue() != currentStep) {
        fill_->animateTo(currentStep, VLAnimation::standard());
    }
    caption_->setText(QStringLiteral("Step %1 of %2").arg(currentStep + 1).arg(totalSteps));
    // A change of the total alone leaves the fill as it is and triggers no valueChanged, so the
    // repaint is requested here.
    segments_->update();
}

int OnboardingProgressHeader::filledSegmentCount() const {
    // Uses the stored step, not the animated fill, so step 2 of 5 reports 3 at once. A step beyond
    // the end, such as 7 of 5, is held to 5.
    return std::clamp(currentStep_ + 1, 0, totalSteps_);
}

QString OnboardingProgressHeader::caption() const {
    return caption_->text();
}

void OnboardingProgressHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnboardingBand::paint(painter, rect(), OnboardingBand::Edge::bottom);
}

} // namespace velmora
