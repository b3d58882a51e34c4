/*
 * Builds the row's widgets once and afterwards only refills them. The constructor lays out symbol,
 * name and marker, and display() puts a mode's values into them, both at construction and when
 * setMode() receives a mode that differs from the stored one.
 */
#include "ModeRow.h"

#include "ModeEditorComponents.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velmora {

ModeRow::ModeRow(const TranscriptionMode& mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    setObjectName(QStringLiteral("modeRow"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(VLSpacing::xSmall, VLSpacing::xSmall, VLSpacing::xSmall,
                             VLSpacing::xSmall);
    line->setSpacing(VLSpacing::small);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("modeRowIcon"));
    icon_->setFixedWidth(iconFrameWidth);
    icon_->setAlignment(Qt::AlignCenter);
    line->addWidget(icon_);

    auto* title = new QHBoxLayout;
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(titleSpacing);
    name_ =
        new VLLabel(mode.name, VLFont::font(VLTypeSize::headline), VLColor::textPrimary(), this);
    name_->setObjectName(QStringLiteral("modeRowName"));
    name_->setElided(true);
    title->addWidget(name_);
    aiMarker_ = new QLabel(this);
    aiMarker_->setObjectName(QStringLiteral("modeRowAIMarker"));
    aiMarker_->setPixmap(SymbolIcon::pixmap(QStringLiteral("sparkles"), VLColor::accent(),
                                            VLTypeSize::tag, devicePixelRatioF()));
    aiMarker_->setToolTip(QStringLiteral("This mode uses AI enhancement"));
    title->addWidget(aiMarker_);
    title->addStretch(1);
    line->addLayout(title, 1);

    // Calls display() rather than setMode(), which would return at once because mode_ already
    // equals the given mode, leaving the symbol and the accessible name unset.
    display(mode);
}

void ModeRow::setMode(const TranscriptionMode& mode) {
    if (mode == mode_) {
        return;
    }
    mode_ = mode;
    display(mode);
}

QString ModeRow::accessibleLabel(const TranscriptionMode& mode) {
    // The multi-argument arg() fills all three places in one pass, so a name that itself contains
    // %2 is kept as typed. A custom mode "Email" with AI gives "Email mode, custom, AI enhanced".
    return QStringLiteral("%1 mode, %2%3")
        .arg(mode.name, mode.isBuiltIn ? QStringLiteral("built-in") : QStringLiteral("custom"),
             mode.aiEnabled ? QStringLiteral(", AI enhanced") : QString());
}

void ModeRow::display(const TranscriptionMode& mode) {
    const QColor& tint = mode.isBuiltIn ? VLColor::primary() : VLColor::accent();
    const QIcon icon = modeSymbolIcon(mode.icon, tint, VLTypeSize::headline);
    // A symbol that does not resolve sets an empty pixmap, which clears the one left by the mode
    // shown before.
    icon_->setPixmap(icon.isNull() ? QPixmap()
                                   : icon.pixmap(QSize(VLTypeSize::headline, VLTypeSize::headline),
                                                 devicePixelRatioF()));
    name_->setText(mode.name);
    aiMarker_->setVisible(mode.aiEnabled);
    setAccessibleName(accessibleLabel(mode));
}

} // namespace velmora
