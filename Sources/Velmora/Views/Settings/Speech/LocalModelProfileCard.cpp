/*
 * Shows one speech model profile as a card and keeps it in step with a state value handed in from
 * outside. The constructor builds every widget once, and after that setState() stores a new state
 * and present() touches just the parts that differ from the old one. Clicks go out through the
 * actions and change nothing on the card itself; its look follows when the owner passes the next
 * state. Profile and preferred model stay as given at construction.
 */
#include "LocalModelProfileCard.h"

#include "RatingBar.h"
#include "Velmora/Design/TagBadge.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/RecordingPill/RecordingPillSpinner.h"
#include "Velmora/Views/Settings/SettingsSmallButton.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora {
namespace {

constexpr double selectedFillOpacity = 0.05;
constexpr double cardFillOpacity = 0.5;
constexpr double outlineOpacity = 0.25;
constexpr double spinnerScale = 0.75;
// After the name of a model whisper.cpp would not load, as the readiness
// says it.
constexpr QLatin1StringView wouldNotLoadSuffix{" would not load"};

QPushButton* footerButton(const QString& title, const char* objectName, QWidget* parent) {
    QPushButton* button = makeSettingsSmallButton(title, QString(), objectName);
    button->setParent(parent);
    return button;
}

} // namespace

// The base class is initialised first, so the fill is taken from the state parameter before that
// is moved into its member. The body reads the members, since the parameters have been moved from
// by then.
LocalModelProfileCard::LocalModelProfileCard(LocalModelProfile profile, WhisperModel preferredModel,
                                             State state, Actions actions, ContinuousClock& clock,
                                             QWidget* parent)
    : VLTintedPanel(backgroundFill(state.isSelected), cornerRadius, parent)
    , profile_(std::move(profile))
    , preferredModel_(std::move(preferredModel))
    , actions_(std::move(actions))
    , state_(std::move(state)) {
    setObjectName(QStringLiteral("profileCard_") + toRawValue(profile_.id));
    setMinimumHeight(minimumCardHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(VLSpacing::medium);
    column->addWidget(buildHeader());
    column->addWidget(buildBadgeLine());
    column->addWidget(buildRatingStack());
    status_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    status_->setObjectName(QStringLiteral("profileStatus"));
    status_->setWordWrap(true);
    column->addWidget(status_);
    column->addStretch(1);
    column->addWidget(buildFooter(clock));
    // Passes a made-up previous state with each flag inverted, so that present() sees every flag
    // as changed and sets each part once. With an unselected card, for example, the previous state
    // says selected, and fill, outline and name colour are all applied. It has to come after the
    // build calls, because present() uses the widgets they create.
    present(State{.resolvedModel = std::nullopt,
                  .isSelected = !state_.isSelected,
                  .isRecommended = !state_.isRecommended,
                  .isDownloading = !state_.isDownloading});
}

LocalModelProfileCard::~LocalModelProfileCard() = default;

QWidget* LocalModelProfileCard::buildHeader() {
    auto* header = new QWidget(this);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::small);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xxSmall);
    name_ = new VLLabel(profile_.name, VLFont::font(VLTypeSize::callout, QFont::Medium),
                        VLColor::textPrimary(), header);
    name_->setObjectName(QStringLiteral("profileName"));
    auto* summary = new VLLabel(profile_.summary, VLFont::font(VLTypeSize::caption),
                                VLColor::textSecondary(), header);
    summary->setObjectName(QStringLiteral("profileSummary"));
    summary->setWordWrap(true);
    texts->addWidget(name_);
    texts->addWidget(summary);
    // The texts take all spare width, which pushes the badge to the right edge.
    line->addLayout(texts, 1);
    recommended_ = new TagBadge(QStringLiteral("Recommended"), VLColor::primary(), header);
    recommended_->setObjectName(QStringLiteral("recommendedBadge"));
    line->addWidget(recommended_, 0, Qt::AlignTop);
    return header;
}

// Describes the preferred model even when a different one is resolved, so these badges never need
// a refresh; the status line names the model in use.
QWidget* LocalModelProfileCard::buildBadgeLine() {
    auto* badges = new QWidget(this);
    badges->setObjectName(QStringLiteral("modelBadges"));
    auto* line = new QHBoxLayout(badges);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::small);
    line->addWidget(new TagBadge(preferredModel_.sizeDescription(), VLColor::primary(), badges));
    line->addWidget(new TagBadge(preferredModel_.languageLabel(), VLColor::primary(), badges));
    line->addStretch(1);
    return badges;
}

QWidget* LocalModelProfileCard::buildRatingStack() {
    auto* stack = new QWidget(this);
    stack->setObjectName(QStringLiteral("ratingStack"));
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xSmall);
    column->addWidget(new RatingBar(QStringLiteral("Speed"), preferredModel_.speedRating, stack));
    column->addWidget(
        new RatingBar(QStringLiteral("Quality"), preferredModel_.accuracyRating, stack));
    return stack;
}

// Puts all four footer variants side by side in one line and leaves it to present() to show a
// single one. Hidden widgets take no room in the layout, so the visible one sits at the left.
QWidget* LocalModelProfileCard::buildFooter(ContinuousClock& clock) {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("profileFooter"));
    auto* line = new QHBoxLayout(footer);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);

    downloading_ = new QWidget(footer);
    downloading_->setObjectName(QStringLiteral("downloadingGroup"));
    auto* downloadingLine = new QHBoxLayout(downloading_);
    downloadingLine->setContentsMargins(0, 0, 0, 0);
    downloadingLine->setSpacing(VLSpacing::small);
    auto* spinner = new RecordingPillSpinner(spinnerScale, VLColor::primary(), clock, downloading_);
    spinner->setObjectName(QStringLiteral("downloadSpinner"));
    spinner->setFixedSize(VLTypeSize::title, VLTypeSize::title);
    QPushButton* cancel = footerButton(QStringLiteral("Cancel"), "cancelButton", downloading_);
    downloadingLine->addWidget(spinner, 0, Qt::AlignVCenter);
    downloadingLine->addWidget(cancel, 0, Qt::AlignVCenter);
    line->addWidget(downloading_);

    download_ = footerButton(QStringLiteral("Download"), "downloadButton", footer);
    line->addWidget(download_);

    use_ = new QPushButton(QStringLiteral("Use Profile"), footer);
    use_->setObjectName(QStringLiteral("useProfileButton"));
    use_->setFont(VLFont::font(VLTypeSize::caption));
    // Inside a dialog a push button is an auto-default by default, and Enter could then trigger
    // it.
    use_->setAutoDefault(false);
    VLStyleSheet::applyProminentButton(*use_, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*use_);
    line->addWidget(use_);

    selected_ = footerButton(QStringLiteral("Selected"), "selectedButton", footer);
    VLStyleSheet::applyBorderedButton(*selected_, VLStyleSheet::ControlSize::small,
                                      VLStyleSheet::Tint::tinted);
    // Serves as a mark of the current choice, so it is disabled and has no click handler.
    selected_->setEnabled(false);
    line->addWidget(selected_);
    line->addStretch(1);

    // The actions are looked up at the moment of the click and called without a check, so all
    // three must be callable. With the card as context, the connections end when it is destroyed.
    connect(cancel, &QPushButton::clicked, this, [this] { actions_.onCancelDownload(); });
    connect(download_, &QPushButton::clicked, this, [this] { actions_.onDownload(); });
    connect(use_, &QPushButton::clicked, this, [this] { actions_.onSelect(); });
    return footer;
}

// The order decides: a running download hides everything else, and a missing model comes before
// selection. A selected profile with no resolved model therefore shows the download button, not
// the selected mark.
LocalModelProfileCard::Footer LocalModelProfileCard::footer(const State& state) {
    if (state.isDownloading) {
        return Footer::downloading;
    }
    if (!state.resolvedModel) {
        return Footer::download;
    }
    return state.isSelected ? Footer::selected : Footer::use;
}

// A resolved model wins over a damaged one, so a load failure is named just when nothing usable
// was found. A damaged model called "Base" gives "Base would not load"; the space comes from the
// suffix.
QString LocalModelProfileCard::statusSummary() const {
    if (state_.resolvedModel) {
        return QStringLiteral("Ready with ") + state_.resolvedModel->displayName;
    }
    if (state_.damagedModel) {
        return state_.damagedModel->displayName + wouldNotLoadSuffix;
    }
    return QStringLiteral("Downloads ") + preferredModel_.displayName +
           QStringLiteral(" for this voice quality");
}

// Needs no instance, as the constructor calls it before the card's own members exist.
QColor LocalModelProfileCard::backgroundFill(bool isSelected) {
    return isSelected ? VLColor::withOpacity(VLColor::primary(), selectedFillOpacity)
                      : VLColor::withOpacity(VLColor::surfaceElevated(), cardFillOpacity);
}

QColor LocalModelProfileCard::outlineColor(bool isSelected) {
    return VLColor::withOpacity(isSelected ? VLColor::primary() : VLColor::surface(),
                                outlineOpacity);
}

void LocalModelProfileCard::setState(const State& state) {
    if (state == state_) {
        return;
    }
    // The new state must be in place before present() runs, because that compares the old state
    // with the stored one.
    const State previous = std::exchange(state_, state);
    present(previous);
}

void LocalModelProfileCard::present(const State& previous) {
    if (previous.isSelected != state_.isSelected) {
        // The constructor gave the base a fill but no outline, so the first pass has to come
        // through here.
        setFill(backgroundFill(state_.isSelected));
        setBorder(outlineColor(state_.isSelected));
        name_->setColor(state_.isSelected ? VLColor::primary() : VLColor::textPrimary());
    }
    if (previous.isRecommended != state_.isRecommended) {
        recommended_->setVisible(state_.isRecommended);
    }
    // The text depends on these two models and the fixed preferred one. The empty check covers the
    // first pass, where both may be absent before and after and would look unchanged.
    if (previous.resolvedModel != state_.resolvedModel ||
        previous.damagedModel != state_.damagedModel || status_->text().isEmpty()) {
        status_->setText(statusSummary());
    }
    // Exactly one variant ends up visible. When a download finishes on an unselected card, the
    // footer goes from downloading to use; swapping one resolved model for another changes the
    // status but leaves the footer alone.
    const Footer shown = footer();
    if (previous.isDownloading != state_.isDownloading || footer(previous) != shown) {
        downloading_->setVisible(shown == Footer::downloading);
        download_->setVisible(shown == Footer::download);
        use_->setVisible(shown == Footer::use);
        selected_->setVisible(shown == Footer::selected);
    }
}

} // namespace velmora
