/*
 * Picks an error, a readiness note or nothing, and styles the line to match. After construction
 * only present changes the state, and it sets the visibility from kind_ as its last step, so the
 * two agree after each call.
 */
#include "MeetingLiveCaptureStatusLine.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/Detail/MeetingNotice.h"
#include "Velmora/Views/Meetings/MeetingsPanel.h"

#include <QHBoxLayout>

namespace velmora {

// The panel starts without a valid fill colour; present sets one before it shows the line.
MeetingLiveCaptureStatusLine::MeetingLiveCaptureStatusLine(QWidget* parent)
    : VLTintedPanel(QColor(), VLRadius::tile, parent)
    , label_(new VLSymbolLabel(VLFont::font(VLTypeSize::body), this)) {
    setObjectName(QStringLiteral("liveCaptureStatusLine"));
    label_->setObjectName(QStringLiteral("statusLineText"));
    label_->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(VLSpacing::medium, VLSpacing::small, VLSpacing::medium,
                            VLSpacing::small);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Matches the initial Kind::none.
    setVisible(false);
}

void MeetingLiveCaptureStatusLine::present(const std::optional<QString>& errorMessage,
                                           const std::optional<QString>& readinessMessage,
                                           bool idle) {
    // An empty error counts as no error: with "" as the error and a readiness message while idle,
    // the readiness note shows.
    if (errorMessage.has_value() && !errorMessage->isEmpty()) {
        kind_ = Kind::error;
        label_->setContent(QStringLiteral("exclamationmark.triangle.fill"), *errorMessage,
                           VLColor::warning());
        setFill(VLColor::withOpacity(VLColor::warning(), MeetingNotice::fillOpacity));
    } else if (readinessMessage.has_value() && idle) {
        kind_ = Kind::readiness;
        label_->setContent(QStringLiteral("info.circle.fill"), *readinessMessage,
                           VLColor::textSecondary());
        setFill(VLColor::withOpacity(VLColor::surfaceElevated(), MeetingsPanel::fillOpacity));
    } else {
        // The old text and fill stay in place, unseen because the line hides below.
        kind_ = Kind::none;
    }
    setVisible(kind_ != Kind::none);
}

} // namespace velmora
