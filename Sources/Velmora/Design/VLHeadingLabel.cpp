/*
 * Gives a label the heading role through an accessibility factory. Constructing the first label
 * installs the factory, which Qt then asks for an interface by class name.
 */
#include "VLHeadingLabel.h"

#include <QAccessibleWidget>

namespace velmora {

namespace {

class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Heading) {}

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name) {
            // Read at each question, so a later setText() is heard too.
            return static_cast<const QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(type);
    }
};

QAccessibleInterface* headingAccessible(const QString& className, QObject* object) {
    // Qt also tries the names of base classes, so subclasses without a factory of their own match
    // here. Returning null leaves other objects to the remaining factories.
    if (className == QLatin1StringView(VLHeadingLabel::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        // Qt's accessibility cache owns the interfaces its factories make.
        return new HeadingAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

void installHeadingAccessibility() {
    // Initialised on the first call only, so later labels do not register again.
    static const bool installed = [] {
        QAccessible::installFactory(&headingAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

VLHeadingLabel::VLHeadingLabel(const QString& text, const QFont& font, const QColor& color,
                               QWidget* parent)
    : VLLabel(text, font, color, parent) {
    installHeadingAccessibility();
}

} // namespace velmora
