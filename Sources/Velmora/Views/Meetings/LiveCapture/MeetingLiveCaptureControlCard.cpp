/*
 * Assembles the live capture card and keeps its widgets in step with two models. Session and
 * permission changes run refresh, which redraws from the current phase and starts or ends two
 * timed loops, one for the elapsed time and one for the levels. Draft changes are written into the
 * title field and the template picker, and user edits go back into the draft, whose setters ignore
 * equal values and so end the round trip. The widgets must all be built before refresh first runs,
 * since it uses them without null checks.
 */
#include "MeetingLiveCaptureControlCard.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingCaptureReadinessSignals.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingCardHeader.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureAudioSourcesRow.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureDraft.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureLevelMeters.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureSourceCard.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureStatusLine.h"
#include "Velmora/Views/Meetings/MeetingCardButton.h"
#include "Velmora/Views/Meetings/MeetingsAvailabilityBadge.h"
#include "Velmora/Views/Meetings/MeetingsWorkspacePresentationSupport.h"
#include "Velmora/Views/RecordingPill/RecordingPillSpinner.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Support/RecordingDurationFormatter.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora {
namespace {

VLLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new VLLabel(text, VLFont::font(VLTypeSize::caption, QFont::DemiBold),
                              VLColor::textSecondary(), parent);
    return label;
}

} // namespace

QString MeetingLiveCaptureControlCard::afterCaptureDetail() {
    return AppBranding::displayName +
           QStringLiteral(" turns those source files into one meeting transcript, summary, and "
                          "action list.");
}

// The session, the draft and the clock are kept as references, so they must outlive the card. The
// permissions manager is used only here, to connect its changes to refresh.
MeetingLiveCaptureControlCard::MeetingLiveCaptureControlCard(MeetingLiveCaptureSession& session,
                                                             PermissionsManager& permissions,
                                                             MeetingLiveCaptureDraft& draft,
                                                             AppPreferences preferences,
                                                             ContinuousClock& clock,
                                                             QWidget* parent)
    : VLCard(CardElevation::standard, parent, clock)
    , session_(session)
    , draft_(draft)
    , clock_(clock) {
    setObjectName(QStringLiteral("liveCaptureControlCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                               VLSpacing::xLarge);
    column->setSpacing(VLSpacing::large);
    column->addWidget(buildHeader());
    column->addWidget(buildNextCaptureRow());
    column->addWidget(buildSourceCards());
    audioSources_ = new MeetingLiveCaptureAudioSourcesRow(std::move(preferences), this);
    column->addWidget(audioSources_);
    levelMeters_ = new MeetingLiveCaptureLevelMeters(this);
    column->addWidget(levelMeters_);
    statusLine_ = new MeetingLiveCaptureStatusLine(this);
    column->addWidget(statusLine_);
    actionRow_ = buildActionRow();
    column->addWidget(actionRow_);
    column->addStretch(1);

    MeetingCaptureReadinessSignals::connect(session_, permissions, this,
                                            &MeetingLiveCaptureControlCard::refresh);
    connect(&draft_, &MeetingLiveCaptureDraft::liveMeetingTitleChanged, this,
            &MeetingLiveCaptureControlCard::showDraftTitle);
    connect(&draft_, &MeetingLiveCaptureDraft::selectedTemplateIDChanged, this,
            &MeetingLiveCaptureControlCard::showDraftTemplate);
    connect(&draft_, &MeetingLiveCaptureDraft::liveMeetingTitleFocusedChanged, this,
            &MeetingLiveCaptureControlCard::followDraftFocus);
    // The connections above report later changes only, so the draft's present title and template
    // and the session's present phase are drawn once by hand. The draft's focus is not applied
    // here; it takes effect at its next change.
    showDraftTitle();
    showDraftTemplate();
    refresh();
}

MeetingLiveCaptureControlCard::~MeetingLiveCaptureControlCard() {
    // The field's focus-out during destruction must not reach the draft.
    titleField_->removeEventFilter(this);
}

// The detail and the badge start empty and are kept in members because refresh fills them from the
// presentation; the title never changes, so no pointer to it is kept.
QWidget* MeetingLiveCaptureControlCard::buildHeader() {
    auto* title = new VLLabel(QStringLiteral("Live capture"),
                              VLFont::font(VLTypeSize::callout, QFont::DemiBold),
                              VLColor::textPrimary(), this);
    title->setObjectName(QStringLiteral("controlTitle"));
    detail_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::body), VLColor::textSecondary(), this);
    detail_->setObjectName(QStringLiteral("controlDetail"));
    detail_->setWordWrap(true);
    badge_ = new MeetingsAvailabilityBadge(QString(), VLColor::success(), this);
    badge_->setObjectName(QStringLiteral("controlBadge"));
    return MeetingCardHeader::make(*title, *detail_, *badge_, Qt::AlignTop, this);
}

QWidget* MeetingLiveCaptureControlCard::buildNextCaptureRow() {
    auto* next = new QWidget(this);
    auto* row = new QHBoxLayout(next);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::medium);

    auto* titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(VLSpacing::xSmall);
    titleColumn->addWidget(caption(QStringLiteral("Meeting title"), next));
    titleField_ = new QLineEdit(next);
    titleField_->setObjectName(QStringLiteral("meetingTitleField"));
    titleField_->setPlaceholderText(titlePlaceholder);
    titleField_->setAccessibleName(QStringLiteral("Meeting title"));
    // QLineEdit has no signal for gaining focus, so the card watches the field's events and passes
    // focus changes to the draft in eventFilter.
    titleField_->installEventFilter(this);
    // textEdited fires for the user's edits but not for setText, so showDraftTitle can write the
    // field without that text coming back to the draft as an edit.
    connect(titleField_, &QLineEdit::textEdited, &draft_,
            &MeetingLiveCaptureDraft::setLiveMeetingTitle);
    titleColumn->addWidget(titleField_);
    row->addLayout(titleColumn, 1);

    auto* templateColumn = new QWidget(next);
    templateColumn->setObjectName(QStringLiteral("templateColumn"));
    templateColumn->setFixedWidth(templatePickerWidth);
    auto* templateLayout = new QVBoxLayout(templateColumn);
    templateLayout->setContentsMargins(0, 0, 0, 0);
    templateLayout->setSpacing(VLSpacing::xSmall);
    templateLayout->addWidget(caption(QStringLiteral("Template"), templateColumn));
    templatePicker_ = new QComboBox(templateColumn);
    templatePicker_->setObjectName(QStringLiteral("templatePicker"));
    templatePicker_->setAccessibleName(QStringLiteral("Template"));
    // Each item carries its template's id as data. That id, not the index or the name, links the
    // picker to the draft: the handler below reads it and showDraftTemplate searches for it.
    for (const MeetingTemplate& meetingTemplate : BuiltInMeetingTemplates::all()) {
        templatePicker_->addItem(
            SymbolIcon::icon(meetingTemplate.icon, VLColor::textSecondary(), VLTypeSize::headline),
            meetingTemplate.name, meetingTemplate.id);
    }
    // activated fires only when the user picks an item. currentIndexChanged would also fire when
    // showDraftTemplate sets the index, and an index of -1 would then write a null id over the
    // draft's empty selection.
    connect(templatePicker_, &QComboBox::activated, this, [this](int index) {
        draft_.setSelectedTemplateID(templatePicker_->itemData(index).toUuid());
    });
    templateLayout->addWidget(templatePicker_);
    row->addWidget(templateColumn, 0, Qt::AlignBottom);
    return next;
}

// The three cards have fixed text, so no pointers to them are kept and refresh leaves them alone.
QWidget* MeetingLiveCaptureControlCard::buildSourceCards() {
    auto* sources = new QWidget(this);
    sources->setObjectName(QStringLiteral("liveCaptureSources"));
    auto* row = new QHBoxLayout(sources);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::medium);
    // Side by side at one height, however long each detail runs.
    row->addWidget(new MeetingLiveCaptureSourceCard(
        QStringLiteral("Microphone"), QStringLiteral("Your voice stays on its own raw track."),
        sources));
    row->addWidget(new MeetingLiveCaptureSourceCard(
        QStringLiteral("Remote/System"),
        QStringLiteral("Meeting audio stays separate from your microphone."), sources));
    row->addWidget(new MeetingLiveCaptureSourceCard(QStringLiteral("After capture"),
                                                    afterCaptureDetail(), sources));
    return sources;
}

// The button has no text until refresh names it. Hidden widgets take no room in a layout, so the
// spinner and the elapsed time each appear right beside the button, and the stretch at the end
// keeps them to the left. The two never show together, because they belong to different phases.
QWidget* MeetingLiveCaptureControlCard::buildActionRow() {
    auto* actions = new QWidget(this);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::small);
    primaryButton_ =
        MeetingCardButton::make(QString(), QString(), MeetingCardButton::Look::prominent, actions);
    primaryButton_->setObjectName(QStringLiteral("liveCapturePrimaryButton"));
    // The click only forwards the request and changes nothing on the card. The card redraws when
    // the session reports its new state through refresh.
    connect(primaryButton_, &QPushButton::clicked, this,
            &MeetingLiveCaptureControlCard::startOrStopRequested);
    spinner_ = new RecordingPillSpinner(1.0, VLColor::primary(), clock_, actions);
    spinner_->setObjectName(QStringLiteral("liveCaptureSpinner"));
    spinner_->hide();
    elapsed_ = new VLLabel(QString(), VLFont::font(VLTypeSize::body, QFont::Medium),
                           VLColor::textPrimary(), actions);
    elapsed_->setObjectName(QStringLiteral("liveCaptureElapsed"));
    elapsed_->hide();
    row->addWidget(primaryButton_, 0, Qt::AlignVCenter);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    row->addWidget(elapsed_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return actions;
}

// Both widgets are direct children of the card, so their geometries share its coordinates and can
// be united. With meters at y 300, 60 high, and the action row at y 400, 32 high, the result
// starts at 300 and is 132 high, gap included. isVisibleTo ignores whether the card itself is on
// screen, so the answer also holds before the card is shown.
QRect MeetingLiveCaptureControlCard::liveControlsRect() const {
    const QRect actions = actionRow_->geometry();
    return levelMeters_->isVisibleTo(this) ? levelMeters_->geometry().united(actions) : actions;
}

// Redraws everything from the session's current state, without looking at what changed. It can run
// several times within one phase, for example when a permission changes during a capture, so each
// step here has to tolerate being repeated.
void MeetingLiveCaptureControlCard::refresh() {
    const MeetingLiveCapturePhase phase = session_.phase();
    presentation_ = MeetingsWorkspacePresentationSupport::liveCaptureControlPresentation(
        phase, session_.canStart(), session_.canStop());
    detail_->setText(presentation_.detail);
    // In idle the detail would repeat the first-value plan the preparation
    // card beside this one shows; once a capture is under way it says what
    // happens.
    detail_->setVisible(phase != MeetingLiveCapturePhase::idle);
    badge_->setContent(presentation_.badgeTitle, color(presentation_.badgeTone));

    const bool idle = phase == MeetingLiveCapturePhase::idle;
    titleField_->setEnabled(idle);
    templatePicker_->setEnabled(idle);
    audioSources_->setPhase(phase);

    statusLine_->present(session_.lastErrorMessage(), session_.startReadinessMessage(), idle);

    primaryButton_->setText(presentation_.primaryActionTitle);
    primaryButton_->setEnabled(presentation_.primaryActionEnabled);
    spinner_->setVisible(phase == MeetingLiveCapturePhase::starting ||
                         phase == MeetingLiveCapturePhase::stopping);
    followElapsed(phase);
    followLevels(phase);
}

// The start time is taken only when none is set, so repeated refreshes during one capture do not
// restart the count. It is the moment this card first sees the capturing phase, not a time
// supplied by the session. Leaving that phase clears it, so the next capture counts from zero
// again.
void MeetingLiveCaptureControlCard::followElapsed(MeetingLiveCapturePhase phase) {
    if (phase != MeetingLiveCapturePhase::capturing) {
        capturingSince_.reset();
        elapsedTick_.cancel();
        elapsed_->hide();
        return;
    }
    if (!capturingSince_) {
        capturingSince_ = clock_.now();
        showElapsed();
    }
    elapsed_->show();
}

// Needs capturingSince_, which it dereferences without a check. followElapsed sets it before the
// first call, and cancels the pending tick when clearing it so that no later tick finds it empty.
void MeetingLiveCaptureControlCard::showElapsed() {
    const double seconds = std::chrono::duration<double>(clock_.now() - *capturingSince_).count();
    elapsed_->setText(QStringLiteral("Recording ") + RecordingDurationFormatter::format(seconds));
    elapsed_->setAccessibleName(elapsed_->text());
    // The next whole second after the start.
    const auto intoSecond = (clock_.now() - *capturingSince_) % std::chrono::seconds(1);
    elapsedTick_ = DelayedMainActorTask::schedule(clock_, std::chrono::seconds(1) - intoSecond,
                                                  [this] { showElapsed(); });
}

// Outside a capture the pending read is cancelled and the meters get an empty value in place of
// the last reading. During a capture every refresh reads the levels at once, without waiting for
// the next tick.
void MeetingLiveCaptureControlCard::followLevels(MeetingLiveCapturePhase phase) {
    if (phase != MeetingLiveCapturePhase::capturing) {
        levelTick_.cancel();
        levelMeters_->present({});
        return;
    }
    showLevels();
}

// Schedules itself again after each read and does not check the phase, so the loop ends only when
// followLevels cancels levelTick_.
void MeetingLiveCaptureControlCard::showLevels() {
    levelMeters_->present(session_.levels());
    levelTick_ =
        DelayedMainActorTask::schedule(clock_, levelRefreshInterval, [this] { showLevels(); });
}

// While the user types, the draft's signal comes straight back here with the text the field
// already holds. Calling setText even then would move the cursor to the end and clear the undo
// history, so typing in the middle of a title would jump after each character.
void MeetingLiveCaptureControlCard::showDraftTitle() {
    if (titleField_->text() != draft_.liveMeetingTitle()) {
        titleField_->setText(draft_.liveMeetingTitle());
    }
}

// findData returns -1 for an id that is not in the list, so an unknown template leaves the picker
// blank just as an empty selection does.
void MeetingLiveCaptureControlCard::showDraftTemplate() {
    const std::optional<QUuid>& selected = draft_.selectedTemplateID();
    templatePicker_->setCurrentIndex(selected.has_value() ? templatePicker_->findData(*selected)
                                                          : -1);
}

// Runs for focus changes made by the workspace and for those the field itself reported. In the
// second case the field already has the wanted state: setting focus again changes nothing, and
// after a focus-out hasFocus is false, so clearFocus is skipped.
void MeetingLiveCaptureControlCard::followDraftFocus() {
    if (draft_.liveMeetingTitleFocused()) {
        titleField_->setFocus(Qt::OtherFocusReason);
    } else if (titleField_->hasFocus()) {
        titleField_->clearFocus();
    }
}

// Only observes the title field. The event then goes to the base class, whose result decides
// whether the field still receives it; returning true here would keep the field from handling its
// own focus changes.
bool MeetingLiveCaptureControlCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == titleField_) {
        if (event->type() == QEvent::FocusIn) {
            draft_.setLiveMeetingTitleFocused(true);
        } else if (event->type() == QEvent::FocusOut) {
            draft_.setLiveMeetingTitleFocused(false);
        }
    }
    return VLCard::eventFilter(watched, event);
}

} // namespace velmora
