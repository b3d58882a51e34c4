/*
 * Builds the row's controls once and afterwards only shows, hides or recolours them. actionState()
 * reduces a state to one control group, showActionState() makes that group visible, and setState()
 * decides how much of this has to be redone for a new state. Presses go out through the actions
 * and change nothing here by themselves; the look follows when the owner calls setState() again.
 * Deleting takes one more step, a window-modal box that opens without blocking, answers through
 * signals and is withdrawn when the state no longer offers deletion.
 */
#include "ModelRow.h"

#include "RatingBar.h"
#include "SpeechSettingsControls.h"
#include "Velmora/Design/TagBadge.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora {
namespace {

// Lifts the error red on a dark row to a readable contrast.
constexpr double loadFailureLift = 0.08;

constexpr int nameSize = VLTypeSize::callout;
constexpr int statusSymbolSize = VLTypeSize::title;
constexpr int cancelSymbolSize = VLTypeSize::body;
constexpr int trashSymbolSize = VLTypeSize::tag;
constexpr double markWidth = 2.0;
constexpr double markRadius = VLRadius::smallTile;

// Giving the owner to the layout's constructor installs the layout there, so the owner must not
// have one yet.
QHBoxLayout* tightRow(QWidget* owner, int spacing) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

// The build methods run first because showActionState() and showProgress() dereference the
// pointers they set. The parameters model, actions and state have been moved from by then, so the
// body reads the members instead.
ModelRow::ModelRow(WhisperModel model, State state, bool isCompact, Actions actions,
                   ContinuousClock& clock, QWidget* parent)
    : OllamaModelRowFrame(clock, parent)
    , model_(std::move(model))
    , isCompact_(isCompact)
    , actions_(std::move(actions))
    , state_(std::move(state)) {
    setObjectName(QStringLiteral("modelRow_") + model_.id);
    QWidget* info = buildModelInfo();
    QWidget* ratings = buildRatingStack();
    QWidget* actionArea = buildActionArea();
    // The compact form puts the ratings on a line of their own; top alignment keeps the action
    // control level with the name when the name wraps or the load failure line appears under it.
    if (isCompact_) {
        auto* column = new QWidget(this);
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(VLSpacing::medium);
        auto* topLine = new QHBoxLayout;
        topLine->setSpacing(VLSpacing::medium);
        topLine->addWidget(info, 1, Qt::AlignTop);
        topLine->addWidget(actionArea, 0, Qt::AlignTop);
        columnLayout->addLayout(topLine);
        columnLayout->addWidget(ratings);
        rowLayout().addWidget(column);
    } else {
        // Fixed widths line the columns up from one row to the next, whatever each row shows: an
        // action area without a visible group still takes its 72 pixels.
        ratings->setFixedWidth(ratingColumnWidth);
        actionArea->setFixedWidth(actionColumnWidth);
        rowLayout().addWidget(info, 1);
        rowLayout().addWidget(ratings, 0, Qt::AlignVCenter);
        rowLayout().addWidget(actionArea, 0, Qt::AlignVCenter);
    }
    showActionState();
    showProgress();
}

ModelRow::~ModelRow() = default;

QWidget* ModelRow::buildModelInfo() {
    auto* info = new QWidget(this);
    info->setObjectName(QStringLiteral("modelInfo"));
    // Ignored makes the layout disregard the text's preferred width, so a long name cannot push
    // the row wider; the stretch factor of 1 set in the constructor gives this block the width
    // that is left.
    info->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xSmall);

    auto* firstLine = new QHBoxLayout;
    firstLine->setSpacing(VLSpacing::xSmall);
    name_ = new VLTruncatedText(VLFont::font(nameSize, QFont::Medium), VLColor::textPrimary(),
                                nameLineLimit, info);
    name_->setObjectName(QStringLiteral("modelName"));
    name_->setFullText(model_.displayName);
    recommended_ = new TagBadge(QStringLiteral("Recommended"), VLColor::primary(), info);
    recommended_->setObjectName(QStringLiteral("recommendedBadge"));
    firstLine->addWidget(name_, 1, Qt::AlignVCenter);
    firstLine->addWidget(recommended_, 0, Qt::AlignVCenter);
    column->addLayout(firstLine);

    auto* secondLine = new QHBoxLayout;
    secondLine->setSpacing(VLSpacing::small);
    auto* size = new VLLabel(model_.sizeDescription(), VLFont::font(VLTypeSize::caption),
                             VLColor::textTertiary(), info);
    size->setObjectName(QStringLiteral("modelSize"));
    auto* language = new VLLabel(model_.languageLabel(), VLFont::font(VLTypeSize::caption),
                                 VLColor::textTertiary(), info);
    language->setObjectName(QStringLiteral("modelLanguage"));
    secondLine->addWidget(size);
    secondLine->addWidget(language);
    secondLine->addStretch(1);
    column->addLayout(secondLine);
    column->addWidget(buildLoadFailureLine(info));
    return info;
}

QWidget* ModelRow::buildLoadFailureLine(QWidget* owner) {
    loadFailure_ = new QWidget(owner);
    loadFailure_->setObjectName(QStringLiteral("loadFailureGroup"));
    auto* line = tightRow(loadFailure_, VLSpacing::small);
    auto* note = new VLLabel(QString(loadFailureText), VLFont::font(VLTypeSize::caption),
                             loadFailureColor(), loadFailure_);
    note->setObjectName(QStringLiteral("loadFailureNote"));
    const auto captionButton = [this](QLatin1StringView title, const char* name,
                                      const QColor& colour) {
        auto* button = new VLInteractiveButton(QString(title), loadFailure_, clock());
        button->setObjectName(QLatin1StringView(name));
        button->setFlat(true);
        // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter could
        // then start a download or open the deletion box.
        button->setAutoDefault(false);
        button->setFont(VLFont::font(VLTypeSize::caption));
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, colour);
        button->setPalette(palette);
        return button;
    };
    VLInteractiveButton* again =
        captionButton(downloadAgainTitle, "downloadAgainButton", VLColor::primary());
    VLInteractiveButton* remove =
        captionButton(deleteTitle, "deleteDamagedButton", VLColor::textSecondary());
    line->addWidget(note, 0, Qt::AlignVCenter);
    line->addWidget(again, 0, Qt::AlignVCenter);
    line->addWidget(remove, 0, Qt::AlignVCenter);
    line->addStretch(1);
    // A damaged model is fetched with the same action as a missing one. Once the owner reports
    // progress, the download outranks the damage in actionState() and the bar replaces this line.
    connect(again, &QPushButton::clicked, this, [this] { actions_.onDownload(); });
    connect(remove, &QPushButton::clicked, this, &ModelRow::confirmDeletion);
    return loadFailure_;
}

QWidget* ModelRow::buildRatingStack() {
    auto* stack = new QWidget(this);
    stack->setObjectName(QStringLiteral("ratingStack"));
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xSmall);
    column->addWidget(new RatingBar(QStringLiteral("Speed"), model_.speedRating, stack));
    column->addWidget(new RatingBar(QStringLiteral("Accuracy"), model_.accuracyRating, stack));
    return stack;
}

// The groups share one layout, and showActionState() leaves at most one of them visible. Hidden
// widgets take no space in it, and the leading stretch pushes the visible one to the trailing
// edge.
QWidget* ModelRow::buildActionArea() {
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("actionArea"));
    auto* stack = tightRow(area, 0);
    stack->addStretch(1);

    downloading_ = new QWidget(area);
    downloading_->setObjectName(QStringLiteral("downloadingGroup"));
    auto* downloadingLayout = tightRow(downloading_, VLSpacing::xSmall);
    progressBar_ = SpeechSettingsControls::progressBar("downloadProgressBar", downloading_);
    progressBar_->setFixedWidth(progressBarWidth);
    VLInteractiveButton* cancel = SpeechSettingsControls::symbolButton(
        QStringLiteral("xmark.circle.fill"), VLColor::textTertiary(), cancelSymbolSize,
        "cancelDownloadButton", downloading_, clock());
    cancel->setToolTip(QStringLiteral("Cancel download"));
    cancel->setAccessibleName(QStringLiteral("Cancel download"));
    downloadingLayout->addWidget(progressBar_, 0, Qt::AlignVCenter);
    downloadingLayout->addWidget(cancel, 0, Qt::AlignVCenter);
    stack->addWidget(downloading_);

    download_ = SpeechSettingsControls::symbolButton(QStringLiteral("arrow.down.circle"),
                                                     VLColor::primary(), statusSymbolSize,
                                                     "downloadButton", area, clock());
    download_->setToolTip(QStringLiteral("Download this model"));
    stack->addWidget(download_);

    downloaded_ = new QWidget(area);
    downloaded_->setObjectName(QStringLiteral("downloadedGroup"));
    auto* downloadedLayout = tightRow(downloaded_, VLSpacing::small);
    auto* use = new VLInteractiveButton(QStringLiteral("Use"), downloaded_, clock());
    use->setObjectName(QStringLiteral("useButton"));
    use->setFlat(true);
    use->setAutoDefault(false);
    use->setFont(VLFont::font(VLTypeSize::caption));
    QPalette usePalette = use->palette();
    usePalette.setColor(QPalette::ButtonText, VLColor::primary());
    use->setPalette(usePalette);
    use->setToolTip(QStringLiteral("Switch to this model"));
    VLInteractiveButton* trash =
        SpeechSettingsControls::symbolButton(QStringLiteral("trash"), VLColor::textTertiary(),
                                             trashSymbolSize, "deleteButton", downloaded_, clock());
    trash->setToolTip(QStringLiteral("Delete this model"));
    trash->setAccessibleName(QStringLiteral("Delete model"));
    downloadedLayout->addWidget(use, 0, Qt::AlignVCenter);
    downloadedLayout->addWidget(trash, 0, Qt::AlignVCenter);
    stack->addWidget(downloaded_);

    checkmark_ = SpeechSettingsControls::symbolLabel(QStringLiteral("checkmark.circle.fill"),
                                                     VLColor::primary(), statusSymbolSize,
                                                     "activeCheckmark", area);
    checkmark_->setAccessibleName(QStringLiteral("Active model"));
    stack->addWidget(checkmark_);

    // Each callback must hold a target, since calling an empty std::function throws; the defaults
    // in Actions cover those the owner leaves out.
    connect(cancel, &QPushButton::clicked, this, [this] { actions_.onCancel(); });
    connect(download_, &QPushButton::clicked, this, [this] { actions_.onDownload(); });
    connect(use, &QPushButton::clicked, this, [this] { actions_.onSelect(); });
    connect(trash, &QPushButton::clicked, this, &ModelRow::confirmDeletion);
    return area;
}

// The order settles states in which several flags hold. With isDownloaded and isDamaged true and a
// progress of 0.4 the result is downloading; once the progress is gone it is damaged, even if
// isActive is true as well.
ModelRow::ActionState ModelRow::actionState(const State& state) {
    if (state.downloadProgress) {
        return ActionState::downloading;
    }
    if (!state.isDownloaded) {
        return ActionState::notDownloaded;
    }
    if (state.isDamaged) {
        return ActionState::damaged;
    }
    return state.isActive ? ActionState::active : ActionState::downloaded;
}

void ModelRow::setState(const State& state) {
    if (state == state_) {
        return;
    }
    const State previous = std::exchange(state_, state);
    // isActive is compared separately because it can change while the group stays the same: a
    // damaged model that becomes active still gives damaged, yet its name and tint must change. A
    // tick from 0.40 to 0.41 leaves all three alike, so only showProgress() does any work.
    if (actionState(previous) != actionState(state_) || previous.isActive != state_.isActive ||
        previous.isRecommended != state_.isRecommended) {
        showActionState();
    }
    showProgress();
}

void ModelRow::showActionState() {
    const ActionState shown = actionState();
    downloading_->setVisible(shown == ActionState::downloading);
    download_->setVisible(shown == ActionState::notDownloaded);
    downloaded_->setVisible(shown == ActionState::downloaded);
    checkmark_->setVisible(shown == ActionState::active);
    loadFailure_->setVisible(shown == ActionState::damaged);
    // Colour and tint follow isActive and not the group, so an active model keeps its highlight
    // while it shows as damaged or downloading.
    name_->setColor(state_.isActive ? VLColor::primary() : VLColor::textPrimary());
    recommended_->setVisible(state_.isRecommended);
    setSelectedTint(state_.isActive);
    // The confirmation belongs to the trash button; it goes when the button
    // does.
    if (shown != ActionState::downloaded && shown != ActionState::damaged && confirmation_) {
        // reject() closes the box without a clicked button, so onDelete is not called, and the
        // finished handler clears confirmation_. A change between downloaded and damaged leaves
        // the box open, since both groups offer deletion; a row that turns active or starts
        // downloading closes it.
        confirmation_->reject();
    }
}

QColor ModelRow::loadFailureColor() {
    return VLColor::brightened(VLColor::error(), loadFailureLift);
}

void ModelRow::setMarked(bool marked) {
    if (marked != marked_) {
        marked_ = marked;
        update();
    }
}

void ModelRow::paintEvent(QPaintEvent* event) {
    // The frame paints first so that the outline lies on top of what it draws.
    OllamaModelRowFrame::paintEvent(event);
    if (!marked_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(VLColor::primary(), markWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so without an inset half of the stroke would fall outside the
    // widget and be clipped. With a width of 2 the path moves in by 1: a 300 by 60 row is outlined
    // from (1, 1) to (299, 59), and the stroke ends at the edge.
    const double inset = markWidth / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), markRadius,
                            markRadius);
}

// Without a running download the bar keeps its last value, which stays out of sight because its
// group is hidden then.
void ModelRow::showProgress() {
    if (state_.downloadProgress) {
        SpeechSettingsControls::setFraction(*progressBar_, *state_.downloadProgress);
    }
}

QString ModelRow::deleteConfirmationTitle(const WhisperModel& model) {
    return QStringLiteral("Delete %1?").arg(model.displayName);
}

QString ModelRow::deleteConfirmationMessage(const WhisperModel& model) {
    return QStringLiteral(
               "This model (%1) will be removed from disk. You can re-download it later.")
        .arg(model.sizeDescription());
}

// Returns at once; the answer arrives through the signals connected below. A second press while
// the box is open does nothing.
void ModelRow::confirmDeletion() {
    if (confirmation_) {
        return;
    }
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(deleteConfirmationTitle(model_));
    box->setText(deleteConfirmationTitle(model_));
    box->setInformativeText(deleteConfirmationMessage(model_));
    QPushButton* const cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeleteButton"));
    QPushButton* const remove =
        box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDeleteButton"));
    // Enter and Escape both land on Cancel, so deleting takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    confirmation_ = box;
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* clicked) {
        if (clicked == remove) {
            actions_.onDelete();
        }
    });
    // Clearing the pointer here, without waiting for the box to be destroyed, lets the next press
    // open a new one.
    connect(box, &QDialog::finished, this, [this] { confirmation_ = nullptr; });
    box->open();
}

} // namespace velmora
