#pragma once

#include <QAccessibleWidget>

namespace velmora {

class RecordingPillView;

// The pill as one element for assistive technology: "Recording display",
// its spoken value, and the named actions of the state it shows (Qt's
// accessible widget is already an action interface).
class RecordingPillAccessibleInterface final : public QAccessibleWidget {
public:
    explicit RecordingPillAccessibleInterface(RecordingPillView* view);

    // Makes Qt build this interface for every pill.
    static void install();

    QString text(QAccessible::Text type) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    RecordingPillView* view() const;
};

} // namespace velmora
