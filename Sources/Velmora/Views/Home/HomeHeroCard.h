#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// The card at the top of the Dictation home: a rounded surface that shades
// from the elevated surface into its tint at 12 %, over a soft shadow.
// Holds whatever layout its owner gives it.
class HomeHeroCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double tintOpacity = 0.12;

    explicit HomeHeroCard(QWidget* parent = nullptr);

    const QColor& tint() const { return tint_; }
    void setTint(const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
};

} // namespace velmora
