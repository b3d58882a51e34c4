/*
 * Paints a wide button by hand, with a symbol on the left, two lines of text and an optional
 * hotkey chip on the right, and scales the whole drawing while it breathes. setContent stores the
 * phase, the texts and the hotkey, from which both the size hints and paintContent work. The
 * animation driver holds the current scale and asks for a repaint whenever it changes. Breathing
 * depends on the phase, on having been shown once and on the reduced motion setting, so setContent
 * and showEvent both go through applyBreathing when that answer may change.
 */
#include "HomeRecordButton.h"

#include "HomeToneColor.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLDisplayTypeSize.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

// The symbol is centred in a square of this side. The square also sets the button's content
// height, so the texts and the chip have to fit within it.
constexpr int symbolFrame = 48;
constexpr double outlineOpacity = 0.12;

QFont titleFont() {
    return VLFont::font(VLTypeSize::title, QFont::DemiBold, VLFont::Design::rounded);
}

QFont subtitleFont() {
    return VLFont::font(VLTypeSize::caption);
}

QFont chipFont() {
    return VLFont::font(VLTypeSize::caption, QFont::Medium, VLFont::Design::monospaced);
}

// The width hint and paintContent both measure the chip here, so the room reserved for it follows
// the font and padding it is drawn with.
QSizeF chipSize(const QString& hotkey) {
    const QFontMetricsF metrics(chipFont());
    return {metrics.horizontalAdvance(hotkey) + VLSpacing::medium * 2.0,
            metrics.height() + VLSpacing::small * 2.0};
}

} // namespace

// The driver starts at a scale of 1.0 and stays idle until the first show. The clock is passed to
// both the base class and the driver.
HomeRecordButton::HomeRecordButton(bool reduceMotion, ContinuousClock& clock, QWidget* parent)
    : VLInteractiveButton(parent, clock)
    , reduceMotion_(reduceMotion)
    , breathing_(new VLAnimationDriver(clock, 1.0, this)) {
    setObjectName(QStringLiteral("recordButton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    VLPointerStyle::apply(*this);
    // update has several overloads, so the one without arguments is picked explicitly. Without
    // this connection the scale would change but the button would not be redrawn.
    connect(breathing_, &VLAnimationDriver::valueChanged, this, qOverload<>(&QWidget::update));
}

HomeRecordButton::~HomeRecordButton() = default;

void HomeRecordButton::setContent(CaptureActivity activity,
                                  const MainWindowRecordButtonPresentation& presentation,
                                  const QString& hotkeyDisplay) {
    // The old answer is taken before the fields change. Comparing it with the new one keeps a mere
    // change of text from restarting the swell at 1.0 in the middle of a breath.
    const bool breathed = breathes();
    activity_ = activity;
    presentation_ = presentation;
    hotkeyDisplay_ = hotkeyDisplay;
    setAccessibleName(presentation.title);
    setToolTip(presentation.helpText);
    if (breathes() != breathed) {
        applyBreathing();
    }
    // The title, the subtitle and the chip all feed the width hint, so the layout has to ask for
    // it again.
    updateGeometry();
    update();
}

bool HomeRecordButton::showsHotkeyChip() const {
    switch (activity_) {
    case CaptureActivity::idle:
    case CaptureActivity::complete:
    case CaptureActivity::error:
        // No chip where no key starts a recording yet.
        return !hotkeyDisplay_.isEmpty();
    case CaptureActivity::starting:
    case CaptureActivity::recording:
    case CaptureActivity::paused:
    case CaptureActivity::processing:
        break;
    }
    return false;
}

double HomeRecordButton::breathingScaleNow() const {
    return breathing_->value();
}

// isBreathing_ is set at the first show and is not cleared afterwards, so it does not tell whether
// the scale is moving now. This combined test does: a recording button has the flag set and still
// stands still.
bool HomeRecordButton::breathes() const {
    return activity_ == CaptureActivity::idle && isBreathing_ && !reduceMotion_;
}

void HomeRecordButton::applyBreathing() {
    if (breathes()) {
        breathing_->animate(1.0, breathingScale, VLAnimation::breathing());
    } else {
        // Ends at exactly 1.0, the value at which paintContent skips its transform.
        breathing_->animateTo(1.0, VLAnimation::quick());
    }
}

// Qt sends a show event each time the button reappears. The flag lets the first one start the
// breathing and keeps later ones from restarting it.
void HomeRecordButton::showEvent(QShowEvent* event) {
    VLInteractiveButton::showEvent(event);
    if (!isBreathing_) {
        isBreathing_ = true;
        applyBreathing();
    }
}

QSize HomeRecordButton::sizeHint() const {
    return {minimumSizeHint().width(), symbolFrame + VLSpacing::xLarge * 2};
}

// Adds up the same pieces that paintContent places from left to right, using the wider of the two
// text lines. The gap before the chip is counted only when there is a chip. Changes to the
// drawing's spacing have to be made here too.
QSize HomeRecordButton::minimumSizeHint() const {
    const QFontMetrics title(titleFont());
    const QFontMetrics subtitle(subtitleFont());
    const int text = std::max(title.horizontalAdvance(presentation_.title),
                              subtitle.horizontalAdvance(presentation_.subtitle));
    const int chip = showsHotkeyChip()
                         ? static_cast<int>(chipSize(hotkeyDisplay_).width()) + VLSpacing::large
                         : 0;
    return {VLSpacing::xLarge * 2 + symbolFrame + VLSpacing::large + text + chip,
            symbolFrame + VLSpacing::xLarge * 2};
}

void HomeRecordButton::paintContent(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const double factor = breathing_->value();
    // The outline is 1 wide and centred on its path, so the half pixel inset keeps it inside the
    // widget and on whole pixels. A width of 200 gives edges at 0.5 and 199.5.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Moving the centre to the origin before scaling, and back afterwards, makes the button grow
    // evenly to all sides. At 1.012 a point 100 from the centre is drawn 101.2 from it.
    if (factor != 1.0) {
        const QPointF centre = bounds.center();
        painter.translate(centre);
        painter.scale(factor, factor);
        painter.translate(-centre);
    }
    const QColor& tone = HomeToneColor::color(presentation_.tone);
    QPainterPath card;
    card.addRoundedRect(bounds, VLRadius::card, VLRadius::card);
    painter.fillPath(card, VLColor::surface());
    painter.strokePath(card, QPen(VLColor::withOpacity(tone, outlineOpacity), 1));

    const QRectF content = bounds.adjusted(VLSpacing::xLarge, VLSpacing::xLarge, -VLSpacing::xLarge,
                                           -VLSpacing::xLarge);
    const double middle = content.center().y();
    const int symbolSize = VLDisplayTypeSize::heroSymbol;
    painter.drawPixmap(
        QPointF(content.left() + (symbolFrame - symbolSize) / 2.0, middle - symbolSize / 2.0),
        SymbolIcon::pixmap(presentation_.symbolName, tone, symbolSize, devicePixelRatioF()));

    // The right limit of the texts. It starts at the content's edge and moves left past the chip
    // and a gap when a chip is drawn, so the chip has to be placed first.
    double right = content.right();
    if (showsHotkeyChip()) {
        const QSizeF chip = chipSize(hotkeyDisplay_);
        const QRectF chipRect(right - chip.width(), middle - chip.height() / 2, chip.width(),
                              chip.height());
        QPainterPath capsule;
        capsule.addRoundedRect(chipRect, VLRadius::capsule(chipRect), VLRadius::capsule(chipRect));
        painter.fillPath(capsule, VLColor::surface());
        painter.setFont(chipFont());
        painter.setPen(VLColor::textTertiary());
        painter.drawText(chipRect, Qt::AlignCenter, hotkeyDisplay_);
        right = chipRect.left() - VLSpacing::large;
    }

    const double textLeft = content.left() + symbolFrame + VLSpacing::large;
    // In a very narrow button the chip can reach past the start of the texts. The width then stays
    // at 0 instead of turning negative.
    const double textWidth = std::max(0.0, right - textLeft);
    const QFontMetricsF title(titleFont());
    const QFontMetricsF subtitle(subtitleFont());
    // Both lines and the gap between them are centred as one block, level with the symbol and the
    // chip.
    const double textHeight = title.height() + VLSpacing::xxSmall + subtitle.height();
    const double top = middle - textHeight / 2;
    painter.setFont(titleFont());
    painter.setPen(VLColor::textPrimary());
    painter.drawText(QRectF(textLeft, top, textWidth, title.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     title.elidedText(presentation_.title, Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont());
    painter.setPen(VLColor::textSecondary());
    painter.drawText(
        QRectF(textLeft, top + title.height() + VLSpacing::xxSmall, textWidth, subtitle.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        subtitle.elidedText(presentation_.subtitle, Qt::ElideRight, textWidth));
}

} // namespace velmora
