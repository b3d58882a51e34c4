/*
 * Lays out one meeting as a column of lines with the status at its right. The constructor does the
 * reading: it takes a snapshot for the given time and passes parts of it to the helpers that build
 * the date, the counts and the preview. tone and preview are static and decide from their
 * arguments alone. Later, setSelected changes just the fill and border, so a changed record or a
 * later time needs a new row, which is why MeetingListCard compares records before it keeps one.
 */
#include "MeetingListRow.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/FlowLayout.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSupport.h"
#include "VelmoraCore/Presentation/MeetingFailureMessage.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// A free function, because the constructor needs a fill for its base class before the row itself
// exists; setSelected then uses the same rule.
QColor fillFor(bool selected) {
    return selected ? VLColor::withOpacity(VLColor::primary(), 0.05)
                    : VLColor::withOpacity(VLColor::surfaceElevated(), 0.5);
}

// The layout belongs to the holder it is installed on. Without margins, the title and the counts
// start flush with the column's left edge.
QHBoxLayout* line(QWidget& holder, int spacing) {
    auto* row = new QHBoxLayout(&holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

MeetingListRow::MeetingListRow(const MeetingCaptureRecord& meeting, bool isSelected,
                               const QDateTime& now, const LocalizedDateFormatter& dates,
                               QWidget* parent)
    : VLTintedPanel(fillFor(false), VLRadius::panel, parent) {
    setObjectName(QStringLiteral("meetingListRow"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(meeting.title);
    setSelected(isSelected);
    const MeetingPresentationSnapshot snapshot = MeetingPresentationSupport::snapshot(meeting, now);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large, VLSpacing::large);
    row->setSpacing(VLSpacing::medium);
    auto* column = new QVBoxLayout;
    column->setSpacing(VLSpacing::xxSmall);
    column->addWidget(titleLine(meeting));
    column->addWidget(dateLine(meeting, snapshot.durationLabel, snapshot.templateName, dates));
    // Null when there is nothing to count, so the column gets no empty line with spacing around
    // it.
    if (QWidget* counts = countsLine(snapshot)) {
        column->addWidget(counts);
    }
    // A failed meeting says why, as its detail does.
    const std::optional<RecordingFailure> failure = MeetingFailureMessage::failure(meeting);
    // The failure message merely takes the placeholder's part: a failed meeting whose first
    // transcript has text still shows that text.
    const QString previewText =
        preview(meeting.status(), snapshot.transcriptArtifacts,
                failure ? failure->message() : snapshot.transcriptPlaceholder);
    if (!previewText.isEmpty()) {
        // Two lines show a few dozen words: a whole transcript would be laid
        // out for nothing, a thousand times over in a long list.
        constexpr qsizetype shownCharacters = 240;
        qsizetype cut = std::min(previewText.size(), shownCharacters);
        // QString counts UTF-16 units, and some characters, such as emoji, take two. If such a
        // pair sits at indexes 239 and 240, cutting at 240 would keep half of it, so cut becomes
        // 239 and the whole character is dropped. The size test comes first because a text that is
        // not cut cannot be split.
        if (cut < previewText.size() && previewText.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
        auto* previewLabel = new VLTruncatedText(VLFont::font(VLTypeSize::caption),
                                                 VLColor::textTertiary(), 2, this);
        previewLabel->setObjectName(QStringLiteral("meetingRowPreview"));
        // A preview cut here says so, also when the two lines hold all of it.
        const bool wasCut = cut < previewText.size();
        // Trimmed so that no space stands before the ellipsis when the cut falls just after a
        // word. A text of 300 units keeps at most 240 of them plus the ellipsis; one of exactly
        // 240 is shown unchanged.
        previewLabel->setFullText(wasCut ? previewText.left(cut).trimmed() + QChar(0x2026)
                                         : previewText);
        column->addWidget(previewLabel);
    }
    // The stretch hands spare width to the text column, which pushes the status to the right edge.
    row->addLayout(column, 1);

    status_ =
        new VLLabel(MeetingPresentationSupport::statusLabel(meeting),
                    VLFont::font(VLTypeSize::caption, QFont::DemiBold), color(tone(meeting)), this);
    status_->setObjectName(QStringLiteral("meetingRowStatus"));
    row->addWidget(status_, 0, Qt::AlignTop);
}

void MeetingListRow::setSelected(bool selected) {
    isSelected_ = selected;
    setFill(fillFor(selected));
    setBorder(selected ? VLColor::withOpacity(VLColor::primary(), 0.25) : QColor());
}

MeetingsWorkspaceTone MeetingListRow::tone(const MeetingCaptureRecord& meeting) {
    // Tested before the status, so a meeting that needs review gets the warning tone even where
    // its status alone would give success.
    if (meeting.needsReview()) {
        return MeetingsWorkspaceTone::warning;
    }
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a status is added. The statuses between draft and a final result share the return below
    // the switch.
    switch (meeting.status()) {
    case MeetingCaptureStatus::draft:
        return MeetingsWorkspaceTone::tertiary;
    case MeetingCaptureStatus::ready:
        return MeetingsWorkspaceTone::success;
    case MeetingCaptureStatus::failed:
        return MeetingsWorkspaceTone::warning;
    case MeetingCaptureStatus::recording:
    case MeetingCaptureStatus::captured:
    case MeetingCaptureStatus::processing:
    case MeetingCaptureStatus::transcribing:
    case MeetingCaptureStatus::summarizing:
        break;
    }
    return MeetingsWorkspaceTone::processing;
}

QString MeetingListRow::preview(MeetingCaptureStatus status,
                                const QList<MeetingTranscriptArtifact>& artifacts,
                                const QString& placeholder) {
    // Looks at the first artifact alone. If its text is empty and a second one has text, the
    // result is still the placeholder, or nothing for a ready meeting.
    if (!artifacts.isEmpty() && !artifacts.constFirst().text.isEmpty()) {
        return artifacts.constFirst().text;
    }
    return status == MeetingCaptureStatus::ready ? QString() : placeholder;
}

QWidget* MeetingListRow::titleLine(const MeetingCaptureRecord& meeting) {
    auto* holder = new QWidget(this);
    QHBoxLayout* row = line(*holder, VLSpacing::xSmall);
    if (const std::optional<QUuid> templateID = meeting.templateId()) {
        // An id that matches no built-in template adds no icon, and the line then starts with the
        // title.
        if (const std::optional<MeetingTemplate> builtIn =
                BuiltInMeetingTemplates::templateFor(*templateID)) {
            auto* icon = new MeetingSymbolImage(builtIn->icon, VLColor::textTertiary(),
                                                VLTypeSize::caption, VLTypeSize::headline, holder);
            icon->setObjectName(QStringLiteral("meetingRowTemplateIcon"));
            row->addWidget(icon, 0, Qt::AlignVCenter);
        }
    }
    auto* title = new VLLabel(meeting.title, VLFont::font(VLTypeSize::body, QFont::DemiBold),
                              VLColor::textPrimary(), holder);
    title->setObjectName(QStringLiteral("meetingRowTitle"));
    // Together with the stretch below, this lets a long title be shortened to the width left over
    // instead of widening the row.
    title->setElided(true);
    row->addWidget(title, 1);
    return holder;
}

QWidget* MeetingListRow::dateLine(const MeetingCaptureRecord& meeting,
                                  const std::optional<QString>& duration,
                                  const std::optional<QString>& templateName,
                                  const LocalizedDateFormatter& dates) {
    // In a narrow list the duration and the template move below the date
    // instead of cutting it.
    auto* holder = new QWidget(this);
    auto* flow = new FlowLayout(VLSpacing::small, holder);
    const QFont font = VLFont::font(VLTypeSize::caption);
    auto* date = new VLLabel(dates.abbreviatedDateShortTime(meeting.createdAt), font,
                             VLColor::textSecondary(), holder);
    date->setObjectName(QStringLiteral("meetingRowDate"));
    flow->addWidget(date);
    // A separator shows only between two values on one line.
    const auto addSeparated = [&](VLLabel* value) {
        flow->addSeparator(new VLLabel(QStringLiteral("·"), font, VLColor::textTertiary(), holder));
        // The values are created without a parent; from here on the holder owns them and deletes
        // them with itself.
        value->setParent(holder);
        flow->addWidget(value);
    };
    // Duration and template are independent of each other. With both, the order is date, duration,
    // template with two separators; with neither, the date stands alone and no separator is made.
    if (duration) {
        auto* label = new VLLabel(*duration, font, VLColor::textSecondary());
        label->setObjectName(QStringLiteral("meetingRowDuration"));
        addSeparated(label);
    }
    if (templateName) {
        auto* label = new VLLabel(*templateName, VLFont::font(VLTypeSize::caption, QFont::DemiBold),
                                  VLColor::accent());
        label->setObjectName(QStringLiteral("meetingRowTemplate"));
        addSeparated(label);
    }
    return holder;
}

QWidget* MeetingListRow::countsLine(const MeetingPresentationSnapshot& snapshot) {
    const qsizetype participants = snapshot.participants.size();
    const QList<MeetingActionItem>& items = snapshot.structuredActionItems;
    // Items with another status are left out, so five items of which two are open read "2 open".
    // If none is open and there are no participants or topics either, no line is built at all.
    const auto open =
        std::count_if(items.cbegin(), items.cend(), [](const MeetingActionItem& item) {
            return item.status == ActionItemStatus::open;
        });
    const qsizetype topics = snapshot.topics.size();
    if (participants == 0 && open == 0 && topics == 0) {
        return nullptr;
    }
    auto* holder = new QWidget(this);
    QHBoxLayout* row = line(*holder, VLSpacing::small);
    const QFont font = VLFont::font(VLTypeSize::caption, QFont::DemiBold);
    // Adds one symbol with its text to the line. It is called just for counts above zero, so a
    // meeting with three participants and no topics shows no "0" for the topics.
    const auto add = [&](const QString& name, const QString& symbol, const QString& text,
                         const QColor& colour) {
        auto* label = new VLSymbolLabel(font, holder);
        label->setObjectName(name);
        label->setContent(symbol, text, colour);
        row->addWidget(label);
    };
    if (participants > 0) {
        add(QStringLiteral("meetingRowParticipants"), QStringLiteral("person.2"),
            QString::number(participants), VLColor::textTertiary());
    }
    if (open > 0) {
        add(QStringLiteral("meetingRowOpenItems"), QStringLiteral("checklist"),
            QStringLiteral("%1 open").arg(open), VLColor::primary());
    }
    if (topics > 0) {
        add(QStringLiteral("meetingRowTopics"), QStringLiteral("tag"), QString::number(topics),
            VLColor::textTertiary());
    }
    // Keeps the counts together at the left instead of spreading them over the row's width.
    row->addStretch(1);
    return holder;
}

void MeetingListRow::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release and only with the pointer still inside, so dragging off the row before
    // letting go cancels the click. Releases of other buttons, or outside the row, go on to the
    // base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        return;
    }
    VLTintedPanel::mouseReleaseEvent(event);
}

} // namespace velmora
