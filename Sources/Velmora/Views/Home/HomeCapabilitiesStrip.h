#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace velmora {

// "What you can do": five fixed pills, each a capability with a checkmark.
// The pills are not buttons; each reads out as "<title>, available".
class HomeCapabilitiesStrip : public QWidget {
    Q_OBJECT

public:
    struct Item {
        QString title;
        QString icon;
    };

    static const QList<Item>& capabilityItems();

    explicit HomeCapabilitiesStrip(QWidget* parent = nullptr);

    const QList<QWidget*>& pills() const { return pills_; }

private:
    QList<QWidget*> pills_;
};

} // namespace velmora
