#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace velmora {

class VLLabel;

// One permission live capture needs: its name, and at the far end its state
// in the state's tint. Offers no action: the card showing the rows does.
class MeetingPermissionStatusRow : public QWidget {
    Q_OBJECT

public:
    MeetingPermissionStatusRow(const QString& title, const QString& statusLabel, const QColor& tint,
                               QWidget* parent = nullptr);

    QString title() const;
    QString statusLabel() const;
    QColor tint() const;
    void setStatus(const QString& statusLabel, const QColor& tint);

private:
    VLLabel* title_;
    VLLabel* status_;
};

} // namespace velmora
