#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace velmora {

// An empty strip at the end of a list that is built a batch at a time. The
// first time it is drawn after being armed, which is when a scroll brings it
// into view, or once a scroll of the enclosing scroll area has passed it, it
// asks for the next batch on the next event-loop turn and disarms until the
// list has added it.
class VLRevealSentinel : public QWidget {
    Q_OBJECT

public:
    explicit VLRevealSentinel(std::function<void()> onReveal, QWidget* parent = nullptr);

    // Shows the strip and waits for it to be drawn.
    void arm();
    // Hides the strip: the list is complete.
    void disarm();
    bool isArmed() const { return armed_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reveal();
    // Follows the scroll area the strip sits in, if any.
    void watchEnclosingScroll();
    void checkScrolledPast();

    std::function<void()> onReveal_;
    bool armed_ = false;
    QPointer<QWidget> watchedViewport_;
};

} // namespace velmora
