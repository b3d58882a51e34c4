#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QWidget>

#include <optional>

class QToolButton;

namespace velmora {

class RecordingPillSlideEffect;
class VLAnimationDriver;
class VLLabel;
class VLTruncatedText;

// The last delivered text in the popover: up to four selectable lines, a
// one-line summary, and buttons (and a context menu) to insert it at the
// cursor again or to copy it. The copy button shows a checkmark while the
// copy feedback is on. It comes and goes rising from its bottom edge as it
// fades, or only fading when motion is reduced.
class MenuBarResultCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int lineLimit = 4;

    MenuBarResultCard(bool reduceMotion, ContinuousClock& clock, QWidget* parent = nullptr);

    void setContent(const QString& text, const QString& summary);
    void setCopied(bool copied);
    // Shows or hides the card, animated except the first time: hidden only
    // once it has faded out.
    void setPresented(bool presented);

    bool isPresented() const { return presented_.value_or(false); }
    // How far the entrance has come now, from 0 (gone) to 1 (in place).
    double entrance() const;
    // How far below its place the card is drawn now, in pixels.
    double slideOffset() const;

    QString text() const;
    QString summary() const;

Q_SIGNALS:
    void insertRequested();
    void copyRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    VLTruncatedText* text_;
    VLLabel* summary_;
    QToolButton* insert_;
    QToolButton* copy_;
    VLAnimationDriver* transition_;
    RecordingPillSlideEffect* transitionEffect_;
    std::optional<bool> presented_;
};

} // namespace velmora
