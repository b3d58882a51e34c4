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

OnboardingDownloadErrorRow::OnboardingDownloadErrorRow(QWidget* parent)
    : OnboardingCard(VLColor::withOpacity(VLColor::warning(), fillOpacity), parent) {
    setObjectName(QStringLiteral("onboardingDownloadErrorRow"));
    auto* row = makeContentLayout<QHBoxLayout>(VLSpacing::medium);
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
    message_->setTextFormat(Qt::PlainText);
    column->addWidget(message_);
    retry_ = new OnboardingFooterButton(QStringLiteral("Retry download"),
                                        {.font = VLFont::font(VLTypeSize::body, QFont::DemiBold),
                                         .text = VLColor::primary(),
                                         .fill = std::nullopt,
                                         .verticalPadding = 0,
                                         .horizontalPadding = 0},
                                        this);
    retry_->setObjectName(QStringLiteral("onboardingRetryDownloadButton"));
    connect(retry_, &QPushButton::clicked, this, &OnboardingDownloadErrorRow::retryRequested);
    column->addWidget(retry_, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
}

void OnboardingDownloadErrorRow::setMessage(const QString& message) {
    message_->setText(message);
}

QString OnboardingDownloadErrorRow::message() const {
    return message_->text();
}

} // namespace velmora
