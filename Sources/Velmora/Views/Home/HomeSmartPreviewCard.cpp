/*
 * Shows a preview text in a tinted box under a header, with one button that dismisses it and one
 * that switches the mode first. The text comes in through setPreview, is shortened there and goes
 * on to the truncating label. Clicks go out to AppState and ModeManager. The card does not hide
 * itself or clear its text on a click: it reports the dismissal to AppState and leaves its
 * visibility to whoever owns it.
 */
#include "HomeSmartPreviewCard.h"

#include "HomeLastResultSection.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Models/AppState.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace velmora {

namespace {

// Shared by the card's outline and the inner box's border, so the two lines keep the same
// strength.
constexpr double tintOpacity = 0.12;

} // namespace

// Both click handlers keep references to appState and modes, so these must live at least as long
// as the card.
HomeSmartPreviewCard::HomeSmartPreviewCard(AppState& appState, ModeManager& modes, QWidget* parent)
    : QWidget(parent)
    , preview_(new VLTruncatedText(VLFont::font(VLTypeSize::headline), VLColor::textSecondary(),
                                   previewLineLimit))
    , dismiss_(new QPushButton(this))
    , trySmart_(new QPushButton(QStringLiteral("Try Smart Mode"), this)) {
    setObjectName(QStringLiteral("smartModeComparisonCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(VLSpacing::xxLarge, VLSpacing::xxLarge, VLSpacing::xxLarge,
                               VLSpacing::xxLarge);
    layout->setSpacing(VLSpacing::large);

    auto* header = new QHBoxLayout;
    header->setSpacing(VLSpacing::small);
    auto* sparkles = new QLabel(this);
    sparkles->setPixmap(SymbolIcon::pixmap(QStringLiteral("sparkles"), VLColor::accent(),
                                           VLTypeSize::headline, devicePixelRatioF()));
    header->addWidget(sparkles);
    header->addWidget(new VLLabel(QStringLiteral("Smart mode would produce"),
                                  VLFont::font(VLTypeSize::callout, QFont::Medium),
                                  VLColor::textPrimary(), this));
    // The stretch takes the spare width and pushes the dismiss button to the right edge.
    header->addStretch(1);
    dismiss_->setObjectName(QStringLiteral("dismissSmartPreviewButton"));
    dismiss_->setFlat(true);
    dismiss_->setIcon(
        SymbolIcon::icon(QStringLiteral("xmark"), VLColor::textTertiary(), VLTypeSize::caption));
    dismiss_->setToolTip(QStringLiteral("Dismiss this preview"));
    // The button shows an icon and no text, so a screen reader needs this name to announce it.
    dismiss_->setAccessibleName(QStringLiteral("Dismiss this preview"));
    VLPointerStyle::apply(*dismiss_);
    header->addWidget(dismiss_);
    layout->addLayout(header);

    // The brand colour faintly behind the text, outlined.
    auto* box =
        new VLTintedPanel(VLColor::withOpacity(VLColor::primary(), 0.05), VLRadius::tile, this);
    box->setBorder(VLColor::withOpacity(VLColor::primary(), tintOpacity));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(VLSpacing::medium, VLSpacing::medium, VLSpacing::medium,
                                  VLSpacing::medium);
    // The label was created without a parent because the box did not exist yet in the initialiser
    // list. From here on the box owns it.
    preview_->setParent(box);
    preview_->setObjectName(QStringLiteral("smartPreviewText"));
    // Selection by keyboard is allowed as well as by mouse, so the text can be copied without a
    // pointer.
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    boxLayout->addWidget(preview_);
    layout->addWidget(box);

    trySmart_->setObjectName(QStringLiteral("trySmartModeButton"));
    trySmart_->setIcon(
        SymbolIcon::icon(QStringLiteral("brain"), VLColor::accent(), VLTypeSize::caption));
    trySmart_->setToolTip(QStringLiteral("Switch to Smart mode for AI-enhanced transcription"));
    VLStyleSheet::applyBorderedButton(*trySmart_, VLStyleSheet::ControlSize::small,
                                      VLStyleSheet::Tint::tinted);
    VLPointerStyle::apply(*trySmart_);
    // Left alignment keeps the button at its own width. Without it the column layout could stretch
    // it across the card.
    layout->addWidget(trySmart_, 0, Qt::AlignLeft);

    // The card is the context object of both connections, so they end when it is destroyed.
    connect(dismiss_, &QPushButton::clicked, this, [&appState] { appState.dismissSmartPreview(); });
    // Ends the preview just as the dismiss button does, after making Smart the active mode.
    connect(trySmart_, &QPushButton::clicked, this, [&appState, &modes] {
        modes.setActiveMode(BuiltInModes::smart());
        appState.dismissSmartPreview();
    });
}

// Two limits apply in turn: the character limit shared with HomeLastResultSection cuts the string
// here, then the label applies its line limit to what is left. A shorter text passes through
// whole, and an empty one stays empty.
void HomeSmartPreviewCard::setPreview(const QString& preview) {
    preview_->setFullText(preview.left(HomeLastResultSection::displayedTextLimit));
}

// A plain QWidget has no rounded background of its own, so the card draws it behind its children.
// The half pixel inset centres the 1 wide outline on whole pixels.
void HomeSmartPreviewCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), VLRadius::card,
                         VLRadius::card);
    painter.fillPath(shape, VLColor::surfaceElevated());
    // Drawn after the fill, which would otherwise cover the inner half of the line.
    painter.strokePath(shape, QPen(VLColor::withOpacity(VLColor::primary(), tintOpacity), 1));
}

} // namespace velmora
