/*
 * Builds a centred column of a magnifying glass, a message and a button that clears the search.
 * The card does not watch the search itself: its owner passes the query to setQuery, and a click
 * on the button goes back to the owner through the callback.
 */
#include "MeetingsNoResultsCard.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int symbolSize = 28;
constexpr int messageSize = 13;

} // namespace

MeetingsNoResultsCard::MeetingsNoResultsCard(std::function<void()> onClearSearch,
                                             ContinuousClock& clock, QWidget* parent)
    : VLCard(CardElevation::standard, parent, clock) {
    setObjectName(QStringLiteral("meetingsNoResultsCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::xLarge, VLSpacing::xxLarge, VLSpacing::xLarge,
                               VLSpacing::xxLarge);
    column->setSpacing(VLSpacing::medium);
    // The frame is 8 larger than the glyph, 36 against 28, which leaves 4 on each side.
    column->addWidget(new MeetingSymbolImage(QStringLiteral("magnifyingglass"),
                                             VLColor::textTertiary(), symbolSize, symbolSize + 8,
                                             this),
                      0, Qt::AlignHCenter);
    // Starts empty and gets its text from setQuery, so the owner should call that before showing
    // the card.
    message_ = new VLLabel(QString(), VLFont::font(messageSize), VLColor::textSecondary(), this);
    message_->setObjectName(QStringLiteral("meetingsNoResultsMessage"));
    message_->setWordWrap(true);
    // Centres the lines inside the label, which itself spans the full width of the column so that
    // a long query can wrap.
    message_->setAlignment(Qt::AlignHCenter);
    column->addWidget(message_);
    clearButton_ = new QPushButton(QStringLiteral("Clear Search"), this);
    clearButton_->setObjectName(QStringLiteral("meetingsClearSearchButton"));
    VLStyleSheet::applyBorderedButton(*clearButton_, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*clearButton_);
    column->addWidget(clearButton_, 0, Qt::AlignHCenter);
    // An empty callback is allowed and makes the button do nothing.
    connect(clearButton_, &QPushButton::clicked, this, [onClearSearch = std::move(onClearSearch)] {
        if (onClearSearch) {
            onClearSearch();
        }
    });
}

// Puts the query in quotes as it was typed: budget gives No meetings match "budget". An empty
// query leaves a bare pair of quotes.
void MeetingsNoResultsCard::setQuery(const QString& query) {
    message_->setText(QStringLiteral("No meetings match \"") + query + u'"');
}

QString MeetingsNoResultsCard::message() const {
    return message_->text();
}

} // namespace velmora
