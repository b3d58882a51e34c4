#pragma once

#include "Velmora/Design/VLInteractiveButton.h"

#include <QColor>
#include <QString>

#include <functional>

namespace velmora {

class VLAnimationDriver;

// The tappable route card of onboarding's engine step: a large symbol over
// a title and a wrapping subtitle, centred in a 110-point tall rounded card.
// Selected, its symbol and title take the brand colour on the raised fill
// with a faint brand outline; hovered, the fill lightens (along the quick
// curve); disabled, it is drawn at 0.65 opacity, ignores the pointer and
// never runs its action. The owner passes the selection and enablement.
class ModelOptionCard : public VLInteractiveButton {
    Q_OBJECT

public:
    static constexpr int cardHeight = 110;
    static constexpr double disabledOpacity = 0.65;

    ModelOptionCard(QString icon, QString label, QString subtitle, bool isSelected, bool isEnabled,
                    std::function<void()> onTap, QWidget* parent, ContinuousClock& clock);
    ~ModelOptionCard() override;

    const QString& icon() const { return icon_; }
    const QString& label() const { return label_; }
    const QString& subtitle() const { return subtitle_; }
    void setSubtitle(const QString& subtitle);
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    void setChoiceEnabled(bool enabled);
    bool isHovered() const { return hovered_; }

    // The colours of the current selection, enablement and hover, at rest.
    QColor iconColor() const;
    QColor labelColor() const;
    QColor fillColor() const;
    // The selection outline; transparent when not selected.
    QColor outlineColor() const;
    double contentOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& painter) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    bool showsHover() const;

    const QString icon_;
    const QString label_;
    QString subtitle_;
    bool isSelected_;
    const std::function<void()> onTap_;
    VLAnimationDriver* hoverDriver_;
    bool hovered_ = false;
};

} // namespace velmora
