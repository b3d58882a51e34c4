#pragma once

#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Views/Meetings/MeetingsWorkspaceTone.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSnapshot.h"
#include "VelmoraCore/Support/LocalizedDateFormatter.h"

#include <QDateTime>

namespace velmora {

class VLLabel;

// One meeting in the meetings list: template icon and title; date,
// duration and template; counts of participants, open action items and
// topics; a transcript preview or placeholder; and the status in the colour
// of its tone. A click emits clicked(); everything shown is read from the
// record as it is given.
class MeetingListRow : public VLTintedPanel {
    Q_OBJECT

public:
    MeetingListRow(const MeetingCaptureRecord& meeting, bool isSelected, const QDateTime& now,
                   const LocalizedDateFormatter& dates, QWidget* parent = nullptr);

    // warning for a meeting held back for review, else by status.
    static MeetingsWorkspaceTone tone(const MeetingCaptureRecord& meeting);
    // The first transcript's text when there is one with text; nothing for
    // a ready meeting otherwise, else the placeholder.
    static QString preview(MeetingCaptureStatus status,
                           const QList<MeetingTranscriptArtifact>& artifacts,
                           const QString& placeholder);

    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    const VLLabel& statusLabel() const { return *status_; }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* titleLine(const MeetingCaptureRecord& meeting);
    QWidget* dateLine(const MeetingCaptureRecord& meeting, const std::optional<QString>& duration,
                      const std::optional<QString>& templateName,
                      const LocalizedDateFormatter& dates);
    QWidget* countsLine(const MeetingPresentationSnapshot& snapshot);

    bool isSelected_ = false;
    VLLabel* status_ = nullptr;
};

} // namespace velmora
