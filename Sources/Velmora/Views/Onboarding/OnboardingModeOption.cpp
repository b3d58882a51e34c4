/*
 * Builds and paints a selectable card that is one button made of child widgets. The constructor
 * lays out the tile, texts and check circle, and render then colours them from isSelected_. A
 * click only calls onSelect_; the look changes when the owner answers with setSelected, which
 * renders again and asks for a repaint. The fill and outline come from paintContent, behind the
 * children, and the size queries are passed to the layout so that the card's height follows its
 * wrapped description.
 */
#include "OnboardingModeOption.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Onboarding/OnboardingBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int checkSize = VLTypeSize::title;

} // namespace

OnboardingModeOption::OnboardingModeOption(const TranscriptionMode& mode,
                                           const QString& description, bool recommended,
                                           bool isSelected, std::function<void()> onSelect,
                                           QWidget* parent, ContinuousClock& clock)
    : VLInteractiveButton(parent, clock), isSelected_(isSelected), onSelect_(std::move(onSelect)) {
    setFlat(true);
    // The name and description are drawn by child labels and the button has no text of its own, so
    // assistive tools are given both here.
    setAccessibleName(mode.name);
    setAccessibleDescription(description);
    // Takes the width it is offered but does not stretch beyond the height it reports.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    VLPointerStyle::apply(*this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large, VLSpacing::large);
    row->setSpacing(VLSpacing::large);
    icon_ = new VLIconTile(mode.icon, VLIconTile::Size::pageHeader, this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(VLSpacing::xxSmall);
    auto* nameLine = new QHBoxLayout;
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(VLSpacing::small);
    name_ = new VLLabel(mode.name, VLFont::font(VLTypeSize::callout, QFont::Medium),
                        VLColor::textPrimary(), this);
    name_->setObjectName(QStringLiteral("modeOptionName"));
    nameLine->addWidget(name_);
    if (recommended) {
        auto* badge = new OnboardingBadge(QStringLiteral("Recommended"),
                                          {.font = VLFont::font(VLTypeSize::tag, QFont::Bold),
                                           .text = VLColor::textSecondary(),
                                           .fill = VLColor::surfaceRaised(),
                                           .radius = VLRadius::tag,
                                           .horizontalPadding = VLSpacing::xSmall,
                                           .verticalPadding = VLSpacing::xxSmall},
                                          this);
        badge->setObjectName(QStringLiteral("modeOptionRecommended"));
        nameLine->addWidget(badge, 0, Qt::AlignVCenter);
    }
    nameLine->addStretch();
    texts->addLayout(nameLine);
    auto* detail =
        new VLLabel(description, VLFont::font(VLTypeSize::body), VLColor::textSecondary(), this);
    detail->setObjectName(QStringLiteral("modeOptionDescription"));
    detail->setWordWrap(true);
    texts->addWidget(detail);
    row->addLayout(texts, 1);

    check_ = new QLabel(this);
    check_->setObjectName(QStringLiteral("modeOptionCheck"));
    check_->setFixedSize(checkSize, checkSize);
    row->addWidget(check_, 0, Qt::AlignVCenter);

    // Mouse events over the tile, labels and badge must reach the button, or parts of the card
    // would not react as one. This covers the children that exist now, so a widget added to the
    // card has to be created above this loop.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // An empty callback is allowed and makes the press do nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onSelect_) {
            onSelect_();
        }
    });
    // Called directly because setSelected ignores a value equal to the current one. It has to come
    // after icon_, name_ and check_ are set, and until it runs the check has no picture.
    render();
}

void OnboardingModeOption::setSelected(bool selected) {
    if (selected != isSelected_) {
        isSelected_ = selected;
        render();
    }
}

QColor OnboardingModeOption::accentColor() const {
    return isSelected_ ? VLColor::primary() : VLColor::textTertiary();
}

// The tile and check share accentColor, but an unselected name uses the primary text colour so
// that it stays more prominent than its symbol.
void OnboardingModeOption::render() {
    icon_->setTint(accentColor());
    name_->setColor(isSelected_ ? VLColor::primary() : VLColor::textPrimary());
    checkSymbol_ = isSelected_ ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
    // The screen's pixel ratio is passed along so that the symbol is made for the display's
    // density as well as its logical size.
    check_->setPixmap(
        SymbolIcon::pixmap(checkSymbol_, accentColor(), checkSize, devicePixelRatioF()));
    // Recolouring the children does not repaint the card's own fill and outline, which also depend
    // on isSelected_.
    update();
}

// A button would otherwise work out its size from its own text and icon, which are not set here.
QSize OnboardingModeOption::sizeHint() const {
    return layout()->sizeHint();
}

QSize OnboardingModeOption::minimumSizeHint() const {
    return layout()->minimumSize();
}

bool OnboardingModeOption::hasHeightForWidth() const {
    return layout()->hasHeightForWidth();
}

// The description wraps, so a narrower card needs more lines and more height. The total includes
// the margins around the row.
int OnboardingModeOption::heightForWidth(int width) const {
    return layout()->totalHeightForWidth(width);
}

void OnboardingModeOption::paintContent(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so half a unit of inset keeps the outline inside the
    // widget. A card of 300 by 80 gets a path from 0.5 to 299.5 across and 0.5 to 79.5 down, and
    // its stroke reaches exactly to the edges.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, VLRadius::panel, VLRadius::panel);
    painter.fillPath(shape, isSelected_
                                ? VLColor::withOpacity(VLColor::primary(), selectedFillOpacity)
                                : VLColor::surfaceElevated());
    if (isSelected_) {
        painter.strokePath(
            shape, QPen(VLColor::withOpacity(VLColor::primary(), selectedOutlineOpacity), 1.0));
    }
}

} // namespace velmora
