/*
 * Builds the card for the shown Whisper model: a menu to pick another, lines of detail, and the
 * download state at the right. The constructor creates the widgets once, and setContent() then
 * only changes their texts, icons and visibility. Presses and picks leave as signals. Picking an
 * entry does not alter the card by itself, so the owner answers modelChosen with a new
 * setContent() call.
 */
#include "OnboardingModelCard.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingFooterButton.h"
#include "Velmora/Views/Onboarding/Engine/OnboardingEngineRules.h"
#include "Velmora/Views/Onboarding/Engine/OnboardingModelMenuButton.h"
#include "Velmora/Views/Onboarding/OnboardingBadge.h"
#include "Velmora/Views/Settings/Speech/SpeechSettingsControls.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int statusSymbolSize = VLTypeSize::title;

OnboardingBadge::Look starterBadgeLook() {
    return {.font = VLFont::font(VLTypeSize::tag, QFont::Bold),
            .text = VLColor::textSecondary(),
            .fill = VLColor::surfaceRaised(),
            .radius = VLRadius::tag,
            .horizontalPadding = VLSpacing::xSmall,
            .verticalPadding = VLSpacing::xxSmall};
}

// Gives the detail and upgrade lines one common style. The text stays empty until setContent()
// fills it, and the name must be Latin-1 because of the conversion below.
VLLabel* captionLine(const char* name, QWidget* parent) {
    auto* label =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

} // namespace

OnboardingModelCard::OnboardingModelCard(QWidget* parent, ContinuousClock& clock)
    : OnboardingCard(VLColor::surfaceElevated(), parent) {
    setObjectName(QStringLiteral("onboardingModelCard"));
    auto* row = makeContentLayout<QHBoxLayout>(VLSpacing::medium);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xSmall);

    menuButton_ = new OnboardingModelMenuButton(this);
    menuButton_->setObjectName(QStringLiteral("onboardingModelMenuButton"));
    // Parented to the button, so the menu is deleted along with it.
    menu_ = new QMenu(menuButton_);
    menu_->setObjectName(QStringLiteral("onboardingModelMenu"));
    // The entries are made once, in catalogue order; setContent() changes only their icons.
    for (const WhisperModel& model : WhisperModelCatalog::allModels()) {
        QAction* entry = menu_->addAction(OnboardingEngineRules::menuEntry(model));
        // Stored on the action so setContent() can later tell which entry stands for the shown
        // model.
        entry->setData(model.id);
        // The id is captured by value because the lambda outlives the loop, and with it the
        // reference `model`.
        connect(entry, &QAction::triggered, this,
                [this, id = model.id] { Q_EMIT modelChosen(id); });
    }
    menuButton_->setMenu(menu_);
    // Left alignment keeps the button at its own width, where the column would otherwise stretch
    // it; the same goes for the badge below.
    column->addWidget(menuButton_, 0, Qt::AlignLeft);

    starterBadge_ = new OnboardingBadge(QStringLiteral("Recommended to start — fast and private"),
                                        starterBadgeLook(), this);
    starterBadge_->setObjectName(QStringLiteral("onboardingStarterBadge"));
    column->addWidget(starterBadge_, 0, Qt::AlignLeft);
    detail_ = captionLine("onboardingModelDetail", this);
    column->addWidget(detail_);
    upgradeHint_ = captionLine("onboardingUpgradeHint", this);
    column->addWidget(upgradeHint_);
    // The stretch gives the text column all spare width and pushes the status widgets to the right
    // edge.
    row->addLayout(column, 1);

    // The tick, the progress bar and the Download button share the right end of the row, and
    // setContent() shows at most one of them. Call it before the card is shown, since the
    // constructor hides none of the three.
    downloaded_ = SpeechSettingsControls::symbolLabel(QStringLiteral("checkmark.circle.fill"),
                                                      VLColor::success(), statusSymbolSize,
                                                      "onboardingModelDownloaded", this);
    row->addWidget(downloaded_, 0, Qt::AlignTop);
    progress_ = SpeechSettingsControls::progressBar("onboardingModelProgress", this);
    progress_->setFixedWidth(progressBarWidth);
    row->addWidget(progress_, 0, Qt::AlignTop);
    download_ = new OnboardingFooterButton(QStringLiteral("Download"),
                                           {.font = VLFont::font(VLTypeSize::body),
                                            .text = VLColor::primary(),
                                            .fill = std::nullopt,
                                            .verticalPadding = 0,
                                            .horizontalPadding = 0},
                                           this, clock);
    download_->setObjectName(QStringLiteral("onboardingModelDownloadButton"));
    connect(download_, &QPushButton::clicked, this, &OnboardingModelCard::downloadRequested);
    row->addWidget(download_, 0, Qt::AlignTop);
}

void OnboardingModelCard::setContent(const Content& content) {
    content_ = content;
    menuButton_->setText(content.model.displayName);
    // Goes through all entries so the previous tick is cleared as the new one is set; an empty
    // QIcon removes it. If the shown model's id is not in the menu, no entry is ticked.
    for (QAction* entry : menu_->actions()) {
        entry->setIcon(entry->data().toString() == content.model.id
                           ? SymbolIcon::icon(QStringLiteral("checkmark"), VLColor::textPrimary(),
                                              VLTypeSize::body)
                           : QIcon());
    }
    starterBadge_->setVisible(content.isStarter);
    detail_->setText(OnboardingEngineRules::modelDetail(content.model));
    // Without a hint the old text is cleared and the label hidden, which also closes its gap in
    // the column.
    upgradeHint_->setText(content.upgradeHint.value_or(QString()));
    upgradeHint_->setVisible(content.upgradeHint.has_value());
    downloaded_->setVisible(content.status == Status::downloaded);
    progress_->setVisible(content.status == Status::downloading);
    // Set whatever the status, so the bar already holds the right fraction when it becomes
    // visible.
    SpeechSettingsControls::setFraction(*progress_, content.fraction);
    // Damaged reads "Download again" and notDownloaded reads "Download". For downloading and
    // downloaded the text does not matter, as the button is hidden just below.
    download_->setText(content.status == Status::damaged ? QStringLiteral("Download again")
                                                         : QStringLiteral("Download"));
    download_->setVisible(content.status == Status::notDownloaded ||
                          content.status == Status::damaged);
}

} // namespace velmora
