/*
 * Lays out the strip for a failed download: a warning symbol beside a column with the message, the
 * time of the last try and the two actions. The row runs no download itself; presses leave as
 * signals, and the owner reports progress back through the setters. Whether Skip shows depends on
 * two flags with a setter each, and both setters work it out from the pair, so they can be called
 * in either order.
 */
#include "OnboardingDownloadErrorRow.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingFooterButton.h"
#include "Velmora/Views/Settings/Speech/SpeechSettingsControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

OnboardingDownloadErrorRow::OnboardingDownloadErrorRow(QWidget* parent, ContinuousClock& clock)
    : OnboardingCard(VLColor::withOpacity(VLColor::warning(), fillOpacity), parent) {
    setObjectName(QStringLiteral("onboardingDownloadErrorRow"));
    auto* row = makeContentLayout<QHBoxLayout>(VLSpacing::medium);
    // Top alignment keeps the symbol beside the first line when the message wraps over several.
    row->addWidget(SpeechSettingsControls::symbolLabel(
                       QStringLiteral("exclamationmark.triangle.fill"), VLColor::warning(),
                       VLTypeSize::headline, "onboardingDownloadErrorSymbol", this),
                   0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::small);
    message_ = new VLLabel(QString(), VLFont::font(VLTypeSize::body), VLColor::warning(), this);
    message_->setObjectName(QStringLiteral("onboardingDownloadErrorMessage"));
    message_->setWordWrap(true);
    // The message comes from outside this class. As plain text, characters such as < and & appear
    // as they are instead of being read as markup.
    message_->setTextFormat(Qt::PlainText);
    column->addWidget(message_);
    lastTry_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    lastTry_->setObjectName(QStringLiteral("onboardingDownloadLastTry"));
    // Hidden until setLastTry() receives a time; a hidden widget takes no room in the column.
    lastTry_->hide();
    column->addWidget(lastTry_);
    // With no fill and no padding the button is just as large as its text, so it lines up with the
    // left edge of the message above.
    retry_ = new OnboardingFooterButton(QStringLiteral("Retry download"),
                                        {.font = VLFont::font(VLTypeSize::body, QFont::DemiBold),
                                         .text = VLColor::primary(),
                                         .fill = std::nullopt,
                                         .verticalPadding = 0,
                                         .horizontalPadding = 0},
                                        this, clock);
    retry_->setObjectName(QStringLiteral("onboardingRetryDownloadButton"));
    skip_ = new OnboardingFooterButton(QStringLiteral("Skip for now"),
                                       {.font = VLFont::font(VLTypeSize::body, QFont::DemiBold),
                                        .text = VLColor::textSecondary(),
                                        .fill = std::nullopt,
                                        .verticalPadding = 0,
                                        .horizontalPadding = 0},
                                       this, clock);
    skip_->setObjectName(QStringLiteral("onboardingSkipDownloadButton"));
    skip_->setToolTip(QStringLiteral("Finish setup without a model and download one later"));
    // Matches skipOffered_, which starts as false.
    skip_->hide();
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(VLSpacing::large);
    actions->addWidget(retry_);
    actions->addWidget(skip_);
    // Takes the spare width, so the two actions stay together at the left.
    actions->addStretch(1);
    column->addLayout(actions);
    row->addLayout(column, 1);

    connect(retry_, &QPushButton::clicked, this, &OnboardingDownloadErrorRow::retryRequested);
    connect(skip_, &QPushButton::clicked, this, &OnboardingDownloadErrorRow::skipRequested);
}

void OnboardingDownloadErrorRow::setSkipOffered(bool offered) {
    skipOffered_ = offered;
    // An offer made while a retry runs is only remembered: with offered and trying_ both true the
    // button stays hidden, and setTrying(false) then shows it.
    skip_->setVisible(offered && !trying_);
}

void OnboardingDownloadErrorRow::setTrying(bool trying) {
    trying_ = trying;
    retry_->setText(trying ? QStringLiteral("Trying again…") : QStringLiteral("Retry download"));
    // A disabled button emits no clicked(), so no second retryRequested() can come from it while
    // the first is running. It is also drawn dimmed.
    retry_->setEnabled(!trying);
    skip_->setVisible(skipOffered_ && !trying);
}

void OnboardingDownloadErrorRow::setLastTry(const QString& time) {
    lastTry_->setText(
        time.isEmpty() ? QString() : QStringLiteral("Last tried at ") + time + QStringLiteral("."));
    lastTry_->setVisible(!time.isEmpty());
}

QString OnboardingDownloadErrorRow::lastTry() const {
    // Reports what is on screen. isVisible() also needs the row and its ancestors to be shown, so
    // the result is empty while the row is hidden, even if a time has been set.
    return lastTry_->isVisible() ? lastTry_->text() : QString();
}

void OnboardingDownloadErrorRow::setMessage(const QString& message) {
    message_->setText(message);
}

QString OnboardingDownloadErrorRow::message() const {
    return message_->text();
}

} // namespace velmora
