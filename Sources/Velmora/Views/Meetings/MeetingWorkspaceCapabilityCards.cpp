/*
 * Lays out a row with a card for imported recordings and, when a live-capture text is passed, a
 * second card to its right. The whole row is built in the constructor, and both cards are children
 * of this widget.
 */
#include "MeetingWorkspaceCapabilityCards.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Views/Meetings/MeetingCapabilityCard.h"

#include <QHBoxLayout>

namespace velmora {

MeetingWorkspaceCapabilityCards::MeetingWorkspaceCapabilityCards(
    const QString& importedCapabilityDetail,
    const std::optional<QString>& liveCaptureCapabilityDetail, ContinuousClock& clock,
    QWidget* parent)
    : QWidget(parent)
    , imported_(new MeetingCapabilityCard(QStringLiteral("square.and.arrow.down"),
                                          VLColor::primary(), QStringLiteral("Imported recordings"),
                                          importedCapabilityDetail, clock, this)) {
    setObjectName(QStringLiteral("capabilityCards"));
    imported_->setObjectName(QStringLiteral("importedCapabilityCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::large);
    // Both cards get stretch 1, so they split the width evenly and a lone card takes all of it.
    row->addWidget(imported_, 1, Qt::AlignTop);
    // Tests whether there is a text, not whether it has characters: an empty string still makes a
    // card. Without a text liveCapture_ stays null.
    if (liveCaptureCapabilityDetail) {
        liveCapture_ = new MeetingCapabilityCard(QStringLiteral("waveform.badge.mic"),
                                                 VLColor::accent(), QStringLiteral("Live capture"),
                                                 *liveCaptureCapabilityDetail, clock, this);
        liveCapture_->setObjectName(QStringLiteral("liveCaptureCapabilityCard"));
        row->addWidget(liveCapture_, 1, Qt::AlignTop);
    }
}

} // namespace velmora
