/*
 * Presents the pill to assistive technology through a factory registered with Qt. Once installed,
 * the factory answers for objects of the pill's class, and the interface it returns asks the view
 * for its value and actions on every query, keeping no copy.
 */
#include "RecordingPillAccessibleInterface.h"

#include "RecordingPillView.h"

namespace velmora {

namespace {

// The class name is what makes the cast below valid. Returning null leaves other objects to Qt's
// remaining factories.
QAccessibleInterface* pillInterface(const QString& className, QObject* object) {
    if (className == QLatin1StringView(RecordingPillView::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        return new RecordingPillAccessibleInterface(static_cast<RecordingPillView*>(object));
    }
    return nullptr;
}

} // namespace

RecordingPillAccessibleInterface::RecordingPillAccessibleInterface(RecordingPillView* view)
    : QAccessibleWidget(view, QAccessible::Grouping, QStringLiteral("Recording display")) {}

void RecordingPillAccessibleInterface::install() {
    // A static local is initialised once, so repeated calls register the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(&pillInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

QString RecordingPillAccessibleInterface::text(QAccessible::Text type) const {
    switch (type) {
    case QAccessible::Name:
        return QStringLiteral("Recording display");
    // Value and description give the same text, so a reader that asks for either one gets the
    // state.
    case QAccessible::Value:
    case QAccessible::Description:
        return view()->recordingAccessibilityValue();
    default:
        return QAccessibleWidget::text(type);
    }
}

QStringList RecordingPillAccessibleInterface::actionNames() const {
    QStringList names;
    for (const RecordingPillAccessibilityActions::Action& action : view()->accessibilityActions()) {
        names << action.name;
    }
    return names;
}

// The list is fetched anew, so a name the current state no longer offers matches nothing and is
// ignored. The first match ends the search.
void RecordingPillAccessibleInterface::doAction(const QString& actionName) {
    for (const RecordingPillAccessibilityActions::Action& action : view()->accessibilityActions()) {
        if (action.name == actionName) {
            view()->performAccessibilityAction(action.handler);
            return;
        }
    }
}

RecordingPillView* RecordingPillAccessibleInterface::view() const {
    // Holds because the constructor accepts nothing but a RecordingPillView.
    return static_cast<RecordingPillView*>(widget());
}

} // namespace velmora
