#pragma once

#include <QColor>
#include <QWidget>

class QFont;

namespace velmora {

class VLLabel;

// A capsule of one fill holding whatever layout its owner gives it, inset by
// a horizontal and a vertical padding: the badges and chips of a meeting's
// detail.
class MeetingCapsule : public QWidget {
    Q_OBJECT

public:
    MeetingCapsule(QColor fill, int horizontalPadding, int verticalPadding,
                   QWidget* parent = nullptr);

    // A capsule holding one text: a badge.
    static MeetingCapsule* text(const QString& text, const QFont& font, const QColor& color,
                                const QColor& fill, int horizontalPadding, int verticalPadding,
                                QWidget* parent = nullptr);

    const QColor& fill() const { return fill_; }
    // The text of a text capsule; empty for others.
    QString labelText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QColor fill_;
    VLLabel* label_ = nullptr;
};

} // namespace velmora
