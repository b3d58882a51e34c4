#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

namespace velmora {

// A short text on a filled rounded shape: the "Recommended" marks of the
// permission rows (a capsule) and of the mode cards (a small rectangle).
class OnboardingBadge : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QFont font;
        QColor text;
        QColor fill;
        // None for a capsule.
        std::optional<double> radius;
        int horizontalPadding = 0;
        int verticalPadding = 0;
    };

    OnboardingBadge(QString text, Look look, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    const Look& look() const { return look_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString text_;
    const Look look_;
};

} // namespace velmora
