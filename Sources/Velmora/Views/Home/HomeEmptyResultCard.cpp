/*
 * Paints a floating icon above two centred lines of text and lets the host swap those texts. The
 * constructor gives the animation driver to the icon and connects valueChanged to the icon's
 * repaint, so each new driver value moves the circle without touching the layout. Showing the card
 * for the first time starts the motion, unless motion is reduced. setHotkeyDisplay and
 * setEngineMissing write the same two labels, so the later call wins.
 */
#include "HomeEmptyResultCard.h"

#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLDisplayTypeSize.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QBoxLayout>
#include <QPainter>

namespace velmora {

namespace {

constexpr int circleSide = 56;

} // namespace

// The circle and its symbol, drawn at the card's floating offset.
class HomeEmptyResultCard::Icon final : public QWidget {
public:
    Icon(const VLAnimationDriver& floating, QWidget* parent)
        : QWidget(parent), floating_(floating) {
        // floatingLift is negative, so subtracting it adds room: 56 + 3 = 59 pixels of height. The
        // spare 3 pixels let the circle travel inside the widget without being clipped at its
        // edge.
        setFixedSize(circleSide, circleSide + static_cast<int>(-floatingLift));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // At value 0 the shift is 3 + 0 = 3 and the circle spans 3 to 59, resting at the bottom.
        // At value -3 the shift is 0 and it spans 0 to 56, the top of its travel.
        painter.translate(0, -floatingLift + floating_.value());
        painter.setPen(Qt::NoPen);
        painter.setBrush(VLColor::withOpacity(VLColor::primary(), 0.05));
        painter.drawEllipse(QRectF(0, 0, circleSide, circleSide));
        const int symbol = VLDisplayTypeSize::emptyStateSymbol;
        painter.drawPixmap(QPointF((circleSide - symbol) / 2.0, (circleSide - symbol) / 2.0),
                           SymbolIcon::pixmap(QStringLiteral("waveform.circle"),
                                              VLColor::withOpacity(VLColor::primary(), 0.5), symbol,
                                              devicePixelRatioF()));
    }

private:
    const VLAnimationDriver& floating_;
};

// The icon keeps a reference to the driver, so floating_ must stay declared before icon_ in the
// class: members are initialised in declaration order, and the dereference here needs a finished
// driver.
HomeEmptyResultCard::HomeEmptyResultCard(bool reduceMotion, ContinuousClock& clock, QWidget* parent)
    : VLCard(CardElevation::standard, parent, clock)
    , reduceMotion_(reduceMotion)
    , floating_(new VLAnimationDriver(clock, 0.0, this))
    , icon_(new Icon(*floating_, this))
    , hint_(new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(),
                        this)) {
    setObjectName(QStringLiteral("emptyTranscriptionCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, VLSpacing::xxLarge, 0, VLSpacing::xxLarge);
    layout->setSpacing(VLSpacing::medium);
    title_ = new VLLabel(QStringLiteral("Ready to capture your voice"),
                         VLFont::font(VLTypeSize::body), VLColor::textSecondary(), this);
    title_->setObjectName(QStringLiteral("emptyCardTitle"));
    title_->setAlignment(Qt::AlignCenter);
    hint_->setObjectName(QStringLiteral("emptyCardHint"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(VLSpacing::xLarge, 0, VLSpacing::xLarge, 0);
    texts->setSpacing(0);
    texts->addWidget(title_);
    texts->addWidget(hint_);
    layout->addWidget(icon_, 0, Qt::AlignHCenter);
    layout->addLayout(texts);
    connect(floating_, &VLAnimationDriver::valueChanged, icon_, qOverload<>(&QWidget::update));
}

HomeEmptyResultCard::~HomeEmptyResultCard() = default;

// The title is written again as well as the hint, because an earlier setEngineMissing may have
// replaced it.
void HomeEmptyResultCard::setHotkeyDisplay(const std::optional<QString>& hotkey) {
    title_->setText(QStringLiteral("Ready to capture your voice"));
    hint_->setText(hotkey
                       ? QStringLiteral("Press ") + *hotkey + QStringLiteral(" to start recording")
                       : QStringLiteral("Bind the hotkey in your compositor to start recording "
                                        "(Setup \u2192 Shortcuts)"));
}

void HomeEmptyResultCard::setEngineMissing(const QString& headline, const QString& detail) {
    title_->setText(headline);
    hint_->setText(detail);
}

double HomeEmptyResultCard::iconOffset() const {
    return floating_->value();
}

void HomeEmptyResultCard::showEvent(QShowEvent* event) {
    VLCard::showEvent(event);
    // A card that is hidden and shown again gets further show events; the flag keeps them from
    // starting the animation anew.
    if (isFloating_) {
        return;
    }
    // Set before the reduced-motion test, so isFloating() turns true on the first show even when
    // the icon stays at offset 0.
    isFloating_ = true;
    if (!reduceMotion_) {
        floating_->animate(0.0, floatingLift, VLAnimation::breathing());
    }
}

} // namespace velmora
