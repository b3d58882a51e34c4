#pragma once

#include <QList>
#include <QWidget>

namespace velmora {

class MeetingWorkspaceEmptyFeatureItem;

// What an empty workspace promises each meeting: transcript, summary,
// action items and intelligence, side by side.
class MeetingEmptyStateFeaturePreview : public QWidget {
    Q_OBJECT

public:
    explicit MeetingEmptyStateFeaturePreview(QWidget* parent = nullptr);

    const QList<MeetingWorkspaceEmptyFeatureItem*>& items() const { return items_; }

private:
    QList<MeetingWorkspaceEmptyFeatureItem*> items_;
};

} // namespace velmora
