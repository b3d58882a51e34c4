#pragma once

#include <QGraphicsEffect>

namespace velmora {

// The entrance of a row of the pill: drawn faded to its progress and, unless
// reduced motion asks for a fade alone, moved up from its bottom edge as the
// progress goes from 0 to 1. What lies below the row's own rectangle is cut
// off, so the row seems to rise from under the pill's edge.
class RecordingPillSlideEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit RecordingPillSlideEffect(bool slides, QObject* parent = nullptr);

    double progress() const { return progress_; }
    void setProgress(double progress);
    // The downward shift of the row at the current progress, in pixels.
    double offset(double rowHeight) const;

protected:
    void draw(QPainter* painter) override;

private:
    const bool slides_;
    double progress_ = 1.0;
};

} // namespace velmora
