#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// The next live capture as the meetings workspace prepares it: its title,
// its template, and whether the title field holds the keyboard focus. The
// workspace owns it and reads it when a capture starts; the control card
// edits it, and follows it when the workspace changes it (a failed start
// takes the focus off the title field).
//
// Main thread only.
class MeetingLiveCaptureDraft final : public QObject {
    Q_OBJECT

public:
    // An empty title and the General template, unfocused.
    explicit MeetingLiveCaptureDraft(QObject* parent = nullptr);

    const QString& liveMeetingTitle() const { return liveMeetingTitle_; }
    void setLiveMeetingTitle(const QString& title);

    const std::optional<QUuid>& selectedTemplateID() const { return selectedTemplateID_; }
    void setSelectedTemplateID(const std::optional<QUuid>& templateID);

    bool liveMeetingTitleFocused() const { return liveMeetingTitleFocused_; }
    void setLiveMeetingTitleFocused(bool focused);

Q_SIGNALS:
    void liveMeetingTitleChanged();
    void selectedTemplateIDChanged();
    void liveMeetingTitleFocusedChanged();

private:
    QString liveMeetingTitle_;
    std::optional<QUuid> selectedTemplateID_;
    bool liveMeetingTitleFocused_ = false;
};

} // namespace velmora
