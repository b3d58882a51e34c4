/*
 * Lays labels, a mode picker and a pulse dot over a card that is painted by hand. setContent hands
 * the texts and visibility to the children and keeps the accent and symbol for paintEvent, which
 * draws them where the empty icon slot lies. Entering and leaving with the pointer animate
 * hoverScale_, whose value feeds a graphics effect on the whole card, children included. A press
 * on a label falls through to the card and counts as a click on it, while the mode picker takes
 * its own presses.
 */
#include "MenuBarRecordCard.h"

#include "MenuBarModePicker.h"
#include "MenuBarPulseDot.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/Motion/VLScaleEffect.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr double iconFillOpacity = 0.15;
constexpr double outlineOpacity = 0.12;

} // namespace

MenuBarRecordCard::MenuBarRecordCard(ModeManager& modes, bool reduceMotion, ContinuousClock& clock,
                                     QWidget* parent)
    : QAbstractButton(parent)
    , iconSlot_(new QWidget(this))
    , title_(new VLLabel(QString(), VLFont::font(VLTypeSize::callout, QFont::Medium),
                         VLColor::textPrimary(), this))
    , detail_(
          new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary(), this))
    , modePicker_(new MenuBarModePicker(modes, this))
    , hotkey_(new VLLabel(
          QString(), VLFont::font(VLTypeSize::caption, QFont::Medium, VLFont::Design::monospaced),
          VLColor::textTertiary(), this))
    , pulseDot_(new MenuBarPulseDot(reduceMotion, clock, this))
    , hoverScale_(new VLAnimationDriver(clock, 1.0, this))
    , scaleEffect_(new VLScaleEffect(this))
    , accent_(VLColor::primary()) {
    setObjectName(QStringLiteral("recordButton"));
    // An empty placeholder: it only reserves the square in the layout whose geometry paintEvent
    // reads.
    iconSlot_->setObjectName(QStringLiteral("recordIcon"));
    iconSlot_->setFixedSize(iconSide, iconSide);
    iconSlot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_->setObjectName(QStringLiteral("recordTitle"));
    title_->setElided(true);
    detail_->setObjectName(QStringLiteral("recordDetail"));
    detail_->setElided(true);
    hotkey_->setObjectName(QStringLiteral("recordHotkey"));
    // Without this a press on a text would land on the label and might not reach the button. The
    // mode picker is left out because it has to open its menu.
    for (QWidget* text : {static_cast<QWidget*>(title_), static_cast<QWidget*>(detail_),
                          static_cast<QWidget*>(hotkey_)}) {
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    VLPointerStyle::apply(*this);
    setGraphicsEffect(scaleEffect_);
    connect(hoverScale_, &VLAnimationDriver::valueChanged, scaleEffect_, &VLScaleEffect::setScale);

    auto* subtitle = new QHBoxLayout;
    subtitle->setContentsMargins(0, 0, 0, 0);
    subtitle->setSpacing(VLSpacing::xSmall);
    subtitle->addWidget(detail_, 1);
    subtitle->addWidget(modePicker_);
    subtitle->addWidget(hotkey_);
    // While the detail is visible its stretch factor takes the spare width. When it is hidden this
    // spacer takes it instead and keeps the picker and hotkey together at the start.
    subtitle->addStretch();

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(VLSpacing::xxSmall);
    texts->addWidget(title_);
    texts->addLayout(subtitle);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(VLSpacing::medium, VLSpacing::medium, VLSpacing::medium,
                            VLSpacing::medium);
    row->setSpacing(VLSpacing::medium);
    row->addWidget(iconSlot_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(pulseDot_, 0, Qt::AlignVCenter);
}

void MenuBarRecordCard::setContent(const MenuBarRecordControlPresentation& presentation,
                                   const QColor& accent, bool recording, const QString& hotkey) {
    accent_ = accent;
    symbolName_ = presentation.symbolName;
    title_->setText(presentation.title);
    detail_->setText(presentation.detail.value_or(QString()));
    // Exactly one of the detail and the mode picker is visible, decided by whether the
    // presentation has a detail; an empty one still counts as present.
    detail_->setVisible(presentation.detail.has_value());
    modePicker_->setVisible(!presentation.detail.has_value());
    hotkey_->setText(hotkey);
    // The presentation may ask for the shortcut while none is set; an empty hotkey stays hidden.
    hotkey_->setVisible(presentation.showsShortcut && !hotkey.isEmpty());
    // Visibility is also the switch for the pulse: the dot starts on its show event and resets on
    // its hide event.
    pulseDot_->setVisible(recording);
    setAccessibleName(presentation.accessibilityLabel);
    // The accent and symbol are painted by the card itself, so no child's change would redraw
    // them.
    update();
}

// Covers hovering only; paintEvent puts the pressed colour before it.
QColor MenuBarRecordCard::fillColor() const {
    return hovered_ ? VLColor::surfaceRaised() : VLColor::surfaceElevated();
}

double MenuBarRecordCard::scale() const {
    return hoverScale_->value();
}

// The vertical size policy is fixed, so the height given here, margins included, is the one the
// card keeps.
QSize MenuBarRecordCard::sizeHint() const {
    return layout()->sizeHint();
}

void MenuBarRecordCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so the path lies half a pixel inside. On a card 200
    // wide it runs from 0.5 to 199.5 and the outline is not cut at the edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, VLRadius::card, VLRadius::card);
    painter.fillPath(shape, isDown() ? VLColor::surface() : fillColor());
    painter.setPen(QPen(VLColor::withOpacity(accent_, outlineOpacity), 1));
    painter.drawPath(shape);

    // The slot is a direct child, so its geometry is already in the card's coordinates.
    const QRectF icon = QRectF(iconSlot_->geometry());
    painter.setPen(Qt::NoPen);
    painter.setBrush(VLColor::withOpacity(accent_, iconFillOpacity));
    painter.drawEllipse(icon);
    if (!symbolName_.isEmpty()) {
        const QPixmap symbol =
            SymbolIcon::pixmap(symbolName_, accent_, VLTypeSize::title, devicePixelRatioF());
        // The pixmap's size is in device pixels: at a ratio of 2, one of 40 by 40 covers 20 by 20
        // here and starts 10 left of and above the icon's centre.
        const QSizeF side = QSizeF(symbol.size()) / symbol.devicePixelRatio();
        painter.drawPixmap(QRectF(icon.center() - QPointF(side.width(), side.height()) / 2, side),
                           symbol, QRectF(symbol.rect()));
    }
}

void MenuBarRecordCard::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    // The fill changes with the next repaint, while the scale gets there through the driver;
    // leaveEvent takes both back.
    hoverScale_->animateTo(hoveredScale, VLAnimation::quick());
    update();
}

void MenuBarRecordCard::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    hoverScale_->animateTo(1.0, VLAnimation::quick());
    update();
}

} // namespace velmora
