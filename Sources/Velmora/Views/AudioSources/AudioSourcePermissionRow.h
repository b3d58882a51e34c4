#pragma once

#include "VelmoraCore/Permissions/PermissionStatus.h"

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace velmora {

class VLSymbolLabel;

// One permission of the Audio Devices workspace: its name with a check mark
// when granted, otherwise an information mark and a button that asks for it
// ("Allow") or opens the system settings ("Open Settings").
class AudioSourcePermissionRow : public QWidget {
    Q_OBJECT

public:
    // Runs the row's action for the status it shows.
    using Action = std::function<void(PermissionStatus status)>;

    AudioSourcePermissionRow(QString title, PermissionStatus status, Action action,
                             QWidget* parent = nullptr);

    void setStatus(PermissionStatus status);
    PermissionStatus status() const { return status_; }

    static QString actionTitle(PermissionStatus status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    const QString title_;
    const Action action_;
    PermissionStatus status_;
    VLSymbolLabel* label_;
    QPushButton* button_;
};

} // namespace velmora
