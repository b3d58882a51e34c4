/*
 * Draws a settings tab as a capsule button and describes it to assistive technologies. One
 * selected flag decides the colours and the accessible value; setSelected alone changes it, then
 * repaints and announces the change. A factory registered with the first chip lets Qt wrap chips
 * in an interface that also exposes the selection. A press, by pointer or through accessibility,
 * ends in the button's click and leaves the flag alone.
 */
#include "SetupTabChip.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {

namespace {

// Adds selection and value to the plain button interface. Nothing is cached here: each query reads
// the live chip.
class SetupTabChipAccessible final : public QAccessibleWidget {
public:
    explicit SetupTabChipAccessible(SetupTabChip* chip)
        : QAccessibleWidget(chip, QAccessible::Button) {}

    QString text(QAccessible::Text type) const override {
        switch (type) {
        case QAccessible::Name:
            return chip()->accessibleName();
        case QAccessible::Value:
            return chip()->accessibleValue();
        default:
            return QAccessibleWidget::text(type);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = chip()->isSelected();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (actionName == pressAction()) {
            // Takes the button's normal click path, so the clicked signal reaches the same
            // listeners as a pointer click, and a disabled chip ignores it.
            chip()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    // The cast holds because chipAccessible makes this interface only for objects reported under
    // the chip's class name.
    SetupTabChip* chip() const { return static_cast<SetupTabChip*>(widget()); }
};

// Qt asks its factories by class name; null means "not mine" and lets it go on to other factories
// or a base class.
QAccessibleInterface* chipAccessible(const QString& className, QObject* object) {
    if (className == QLatin1StringView(SetupTabChip::staticMetaObject.className()) &&
        object != nullptr) {
        // Qt's accessibility cache owns the interfaces its factories make.
        return new SetupTabChipAccessible(static_cast<SetupTabChip*>(object));
    }
    return nullptr;
}

void installChipAccessibility() {
    // The initializer of a local static runs on the first call only, so later chips do not
    // register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&chipAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

SetupTabChip::SetupTabChip(SettingsWindowTab tab, QWidget* parent)
    : QAbstractButton(parent), tab_(tab) {
    installChipAccessibility();
    setObjectName(QStringLiteral("setupChip_") + toRawValue(tab));
    setText(velmora::title(tab));
    setToolTip(velmora::title(tab));
    setAccessibleName(velmora::title(tab));
    // The chip can be reached with the Tab key, but clicking it does not take the focus away from
    // where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    VLPointerStyle::apply(*this);
}

void SetupTabChip::setSelected(bool selected) {
    // The picker calls this on all its chips for each selection, so this check limits repaints and
    // announcements to the chips that really change.
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    update();
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        // In this event a set bit means "this state changed", not "now selected". Listeners ask
        // state() for the new value, so selected_ is assigned first.
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

QString SetupTabChip::accessibleValue() const {
    return selected_ ? selectedValue : notSelectedValue;
}

QColor SetupTabChip::backgroundColor() const {
    return selected_ ? VLColor::primary() : VLColor::surface();
}

QColor SetupTabChip::foregroundColor() const {
    return selected_ ? VLColor::backgroundDark() : VLColor::textPrimary();
}

QColor SetupTabChip::borderColor() const {
    return selected_ ? VLColor::primary() : VLColor::surfaceRaised();
}

QFont SetupTabChip::labelFont() const {
    return VLFont::font(VLTypeSize::caption);
}

QSize SetupTabChip::sizeHint() const {
    const QFontMetrics metrics(labelFont());
    const int symbol = VLTypeSize::caption;
    // With the present constants this is 28 plus the symbol and the title's advance. paintEvent
    // steps through the same paddings and must be kept in line, or the title gets cut off.
    const int width = horizontalPadding + symbol + iconSpacing + metrics.horizontalAdvance(text()) +
                      horizontalPadding;
    const int height = verticalPadding + std::max(symbol, metrics.height()) + verticalPadding;
    return {width, height};
}

void SetupTabChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1-point outline sits inside the chip's bounds.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = VLRadius::capsule(bounds);
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, backgroundColor());
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(capsule);

    const int side = VLTypeSize::caption;
    double x = horizontalPadding;
    const QPixmap symbol =
        SymbolIcon::pixmap(velmora::icon(tab_), foregroundColor(), side, devicePixelRatioF());
    // Rounded to a whole coordinate to keep the symbol crisp: a side of 12 in a height of 31 gives
    // 9.5, drawn at 10.
    painter.drawPixmap(QPointF(x, std::round((height() - side) / 2.0)), symbol);
    x += side + iconSpacing;
    painter.setFont(labelFont());
    painter.setPen(foregroundColor());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace velmora
