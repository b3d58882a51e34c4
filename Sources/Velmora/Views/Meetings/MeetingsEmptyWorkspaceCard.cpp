/*
 * Builds the card shown before there are meetings: an introduction above a row with an import
 * button and, if offered, a live-capture button. Clicks go straight to the callbacks given to the
 * constructor. The setters adjust tooltips and the enabled state later on, and those for live
 * capture do nothing when that button was not made.
 */
#include "MeetingsEmptyWorkspaceCard.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Meetings/Presentation/MeetingWorkspaceCopy.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Puts the shortcut in brackets after the lead: "Import an audio or video recording" with the
// chord "Ctrl+I" ends in "(Ctrl+I)", and with no chord in "(not set)". An empty string counts as a
// chord and would give "()".
QString helpText(const QString& lead, const std::optional<QString>& chord) {
    return lead + QStringLiteral(" (") + chord.value_or(QStringLiteral("not set")) + u')';
}

// Makes the parts both buttons share: title, tinted icon and pointer. The caller adds the object
// name, the style, the place in the layout and the click handler. The parent owns the button.
QPushButton* button(const QString& title, const QString& symbol, const QColor& iconColor,
                    QWidget* parent) {
    auto* made = new QPushButton(title, parent);
    made->setIcon(SymbolIcon::icon(symbol, iconColor, VLTypeSize::body));
    VLPointerStyle::apply(*made);
    return made;
}

} // namespace

MeetingsEmptyWorkspaceCard::MeetingsEmptyWorkspaceCard(bool offersLiveCapture,
                                                       std::function<void()> onImport,
                                                       std::function<void()> onStartLiveCapture,
                                                       ContinuousClock& clock, QWidget* parent)
    : VLCard(CardElevation::standard, parent, clock) {
    setObjectName(QStringLiteral("meetingsEmptyWorkspaceCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                               VLSpacing::xLarge);
    column->setSpacing(VLSpacing::large);

    auto* intro = new QHBoxLayout;
    intro->setSpacing(VLSpacing::medium);
    auto* tile =
        new VLIconTile(QStringLiteral("waveform.badge.mic"), VLIconTile::Size::regular, this);
    tile->setTint(VLColor::primary());
    intro->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xSmall);
    texts->addWidget(new VLLabel(QStringLiteral("Start with a meeting recording"),
                                 VLFont::font(VLTypeSize::title, QFont::DemiBold),
                                 VLColor::textPrimary(), this));
    auto* detail = new VLLabel(MeetingWorkspaceCopy::emptyStateDetail,
                               VLFont::font(VLTypeSize::body), VLColor::textSecondary(), this);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    // The stretch lets the texts take the width beside the tile, so the detail wraps there instead
    // of widening the card.
    intro->addLayout(texts, 1);
    column->addLayout(intro);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(VLSpacing::small);
    importButton_ =
        button(QStringLiteral("Import meeting recording"), QStringLiteral("square.and.arrow.down"),
               VLColor::backgroundDark(), this);
    importButton_->setObjectName(QStringLiteral("emptyImportMeetingButton"));
    VLStyleSheet::applyProminentButton(*importButton_);
    buttons->addWidget(importButton_);
    // The callback is moved into the connection, so the parameter is empty from here on. The check
    // matters because calling an empty std::function throws, so without a callback a click does
    // nothing.
    connect(importButton_, &QPushButton::clicked, this, [onImport = std::move(onImport)] {
        if (onImport) {
            onImport();
        }
    });
    // When live capture is not offered, liveCaptureButton_ keeps its null default and
    // onStartLiveCapture is dropped. Code that uses the button has to check for null.
    if (offersLiveCapture) {
        liveCaptureButton_ =
            button(QStringLiteral("Start Live Capture"), QStringLiteral("waveform.badge.mic"),
                   VLColor::textPrimary(), this);
        liveCaptureButton_->setObjectName(QStringLiteral("emptyStartLiveCaptureButton"));
        VLStyleSheet::applyBorderedButton(*liveCaptureButton_);
        buttons->addWidget(liveCaptureButton_);
        connect(liveCaptureButton_, &QPushButton::clicked, this,
                [onStart = std::move(onStartLiveCapture)] {
                    if (onStart) {
                        onStart();
                    }
                });
    }
    // Keeps the buttons at their natural width on the left.
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Gives the tooltips their "(not set)" form until the owner passes real chords. This has to
    // follow the creation of the buttons, as setImportChord uses importButton_ without a check.
    setImportChord(std::nullopt);
    setLiveCaptureChord(std::nullopt);
}

void MeetingsEmptyWorkspaceCard::setImportChord(const std::optional<QString>& chord) {
    importButton_->setToolTip(
        helpText(QStringLiteral("Import an audio or video recording"), chord));
}

void MeetingsEmptyWorkspaceCard::setLiveCaptureChord(const std::optional<QString>& chord) {
    if (liveCaptureButton_ != nullptr) {
        liveCaptureButton_->setToolTip(helpText(
            QStringLiteral("Capture a live meeting with separate mic and system audio"), chord));
    }
}

// Affects the live-capture button alone; importing stays possible whatever state the session is
// in.
void MeetingsEmptyWorkspaceCard::setCanStartLiveCapture(bool canStart) {
    if (liveCaptureButton_ != nullptr) {
        liveCaptureButton_->setEnabled(canStart);
    }
}

} // namespace velmora
