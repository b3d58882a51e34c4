/*
 * Shows one suggested model with a single control on the right: a download button, a progress bar
 * with percent, or an error sign with a retry button. Clicks change nothing in the row itself;
 * they ask the manager for a pull. The row derives its state from the manager's progress and error
 * maps, looked up by model name, and whoever owns the row must call refreshControl when these
 * change. That call updates the texts and, on a change of state, fades the controls through
 * present.
 */
#include "OllamaPopularModelRow.h"

#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/TagBadge.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaModelManager.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

constexpr int rowSymbolSize = VLTypeSize::title;
constexpr int captionSymbolSize = VLTypeSize::caption;
constexpr int descriptionLines = 2;
// The bar's steps: fine enough that every whole percent moves it.
constexpr int barSteps = 1000;
constexpr int barWidth = 5 * VLSpacing::medium;
constexpr int barHeight = VLSpacing::xSmall;

QFont percentFont() {
    return VLFont::font(VLTypeSize::tag, QFont::DemiBold);
}

VLInteractiveButton* symbolButton(const QString& objectName, const QString& symbol, int size,
                                  const QString& help, QWidget* parent, ContinuousClock& clock) {
    auto* button = new VLInteractiveButton(parent, clock);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setIcon(SymbolIcon::icon(symbol, VLColor::primary(), size));
    button->setIconSize(QSize(size, size));
    button->setProperty("symbolName", symbol);
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

// The widgets are built first because present and refreshControl use them. The starting state is
// stored and shown at once, so the closing refreshControl finds no change and fills in the values
// without a fade.
OllamaPopularModelRow::OllamaPopularModelRow(OllamaPopularModel model, OllamaModelManager& manager,
                                             ContinuousClock& clock, QWidget* parent)
    : OllamaModelRowFrame(clock, parent), model_(std::move(model)), manager_(manager) {
    setObjectName(QStringLiteral("ollamaPopularModelRow"));
    buildContent(clock);
    state_ = currentState();
    present(state_, false);
    refreshControl();
}

OllamaPopularModelRow::~OllamaPopularModelRow() = default;

void OllamaPopularModelRow::buildContent(ContinuousClock& clock) {
    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xxSmall);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(VLSpacing::xSmall);
    auto* name = new VLLabel(model_.name, VLFont::font(VLTypeSize::body, QFont::Medium),
                             VLColor::textPrimary(), this);
    name->setObjectName(QStringLiteral("modelName"));
    name->setElided(true);
    auto* badge = new TagBadge(model_.parameterSize, VLColor::textTertiary(), this);
    badge->setObjectName(QStringLiteral("parameterSizeBadge"));
    titleLine->addWidget(name);
    titleLine->addWidget(badge);
    titleLine->addStretch(1);
    auto* description = new VLTruncatedText(VLFont::font(VLTypeSize::caption),
                                            VLColor::textTertiary(), descriptionLines, this);
    description->setObjectName(QStringLiteral("modelDescription"));
    description->setFullText(model_.description);
    texts->addLayout(titleLine);
    texts->addWidget(description);
    rowLayout().addLayout(texts, 1);

    // The three controls share one place; each fades in and out of it.
    auto* control = new QWidget(this);
    control->setObjectName(QStringLiteral("downloadControl"));
    auto* stack = new QGridLayout(control);
    stack->setContentsMargins(0, 0, 0, 0);
    QWidget* const idle = buildDownloadButton(control);
    QWidget* const downloading = buildProgress(control);
    QWidget* const failed = buildFailure(control);
    // One grid cell, aligned right, so controls of different widths keep the same right edge and
    // can overlap while they fade.
    for (QWidget* const state : {idle, downloading, failed}) {
        stack->addWidget(state, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    idleVisibility_ = new VLAnimatedVisibility(*idle, VLTransition::opacity(), false, clock);
    downloadingVisibility_ =
        new VLAnimatedVisibility(*downloading, VLTransition::opacity(), false, clock);
    failedVisibility_ = new VLAnimatedVisibility(*failed, VLTransition::opacity(), false, clock);
    rowLayout().addWidget(control);
}

QWidget* OllamaPopularModelRow::buildDownloadButton(QWidget* parent) {
    auto* download = symbolButton(QStringLiteral("downloadButton"),
                                  QStringLiteral("arrow.down.circle"), rowSymbolSize,
                                  QStringLiteral("Download %1").arg(model_.name), parent, clock());
    // The button stays until the manager lists progress for this name and refreshControl runs; the
    // click sets no state.
    connect(download, &QPushButton::clicked, this, [this] { manager_.pullModel(model_.name); });
    return download;
}

QWidget* OllamaPopularModelRow::buildProgress(QWidget* parent) {
    auto* group = new QWidget(parent);
    group->setObjectName(QStringLiteral("pullProgress"));
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(VLSpacing::small);
    progressBar_ = new QProgressBar(group);
    progressBar_->setObjectName(QStringLiteral("pullProgressBar"));
    progressBar_->setRange(0, barSteps);
    // The bar's own text is off since the label beside it shows the percent.
    progressBar_->setTextVisible(false);
    progressBar_->setFixedSize(barWidth, barHeight);
    QPalette barPalette = progressBar_->palette();
    barPalette.setColor(QPalette::Highlight, VLColor::primary());
    progressBar_->setPalette(barPalette);
    percent_ = new QLabel(group);
    percent_->setObjectName(QStringLiteral("pullPercent"));
    percent_->setFont(percentFont());
    QPalette percentPalette = percent_->palette();
    percentPalette.setColor(QPalette::WindowText, VLColor::textTertiary());
    percent_->setPalette(percentPalette);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Fixed to the width of "100%", the longest text, so the bar does not shift when 9% becomes
    // 10%.
    percent_->setFixedWidth(QFontMetrics(percentFont()).horizontalAdvance(percentText(1.0)) +
                            VLSpacing::xxSmall);
    layout->addWidget(progressBar_);
    layout->addWidget(percent_);
    return group;
}

QWidget* OllamaPopularModelRow::buildFailure(QWidget* parent) {
    auto* group = new QWidget(parent);
    group->setObjectName(QStringLiteral("pullFailed"));
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(VLSpacing::small);
    errorSymbol_ = new QLabel(group);
    errorSymbol_->setObjectName(QStringLiteral("pullErrorSymbol"));
    errorSymbol_->setPixmap(SymbolIcon::pixmap(QStringLiteral("exclamationmark.circle"),
                                               VLColor::error(), captionSymbolSize,
                                               devicePixelRatioF()));
    errorSymbol_->setProperty("symbolName", QStringLiteral("exclamationmark.circle"));
    auto* retry = symbolButton(QStringLiteral("retryButton"), QStringLiteral("arrow.clockwise"),
                               captionSymbolSize, QStringLiteral("Retry download"), group, clock());
    // Same call as the first download; the error sign goes once progress is listed, because
    // currentState looks there first.
    connect(retry, &QPushButton::clicked, this, [this] { manager_.pullModel(model_.name); });
    layout->addWidget(errorSymbol_);
    layout->addWidget(retry);
    return group;
}

int OllamaPopularModelRow::wholePercent(double fraction) {
    // Written as a negation because every ordering test with not-a-number is false; testing for
    // fraction <= 0.0 would let it through to the cast below, where it has no defined result.
    if (!(fraction > 0.0)) {
        // Nothing yet, a negative fraction and not-a-number alike.
        return 0;
    }
    // Rounds down so that 100% appears only for a full fraction: 0.999 gives 99, and 1.7 is capped
    // to 1.0 and gives 100.
    return static_cast<int>(std::floor(std::min(fraction, 1.0) * 100.0));
}

QString OllamaPopularModelRow::percentText(double fraction) {
    return QStringLiteral("%1%").arg(wholePercent(fraction));
}

// Progress is asked first, so a retry shows the bar even if the earlier error is still listed. A
// name in neither map is idle, before a download and after one has left both maps.
OllamaPopularModelRow::ControlState OllamaPopularModelRow::currentState() const {
    if (manager_.pullProgress().contains(model_.name)) {
        return ControlState::downloading;
    }
    if (manager_.pullError().contains(model_.name)) {
        return ControlState::failed;
    }
    return ControlState::idle;
}

void OllamaPopularModelRow::refreshControl() {
    // With no pull listed this is 0, which empties the bar again for the next try.
    const double fraction = manager_.pullProgress().value(model_.name, 0.0);
    // Not-a-number needs its own case because clamp would pass it on, and converting it to int is
    // undefined.
    const double held = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // A fraction of 0.4567 puts the bar at 456 of 1000 while the label reads 45%.
    progressBar_->setValue(static_cast<int>(std::floor(held * barSteps)));
    percent_->setText(percentText(fraction));
    // Without an error the lookup gives an empty string, which clears the tooltip.
    errorSymbol_->setToolTip(manager_.pullError().value(model_.name));

    const ControlState state = currentState();
    // Progress reports arrive within the same state; only a real change may start a fade, or each
    // report would start it anew.
    if (state != state_) {
        state_ = state;
        present(state_, true);
    }
}

void OllamaPopularModelRow::present(ControlState state, bool animated) {
    // The mouse attribute is set on the visibility object's parent, so that parent has to be the
    // widget being shown or hidden. It is set before the fade starts, and cleared again when the
    // control returns.
    const auto show = [&](VLAnimatedVisibility& visibility, bool presented) {
        // A control on its way out takes no clicks: a second press of the
        // download button would restart the pull that just began.
        qobject_cast<QWidget*>(visibility.parent())
            ->setAttribute(Qt::WA_TransparentForMouseEvents, !presented);
        if (animated) {
            visibility.setPresented(presented, VLAnimation::quick());
        } else {
            visibility.setPresentedImmediately(presented);
        }
    };
    // Exactly one of the three tests is true, so showing one control always withdraws the other
    // two.
    show(*idleVisibility_, state == ControlState::idle);
    show(*downloadingVisibility_, state == ControlState::downloading);
    show(*failedVisibility_, state == ControlState::failed);
}

} // namespace velmora
