#pragma once

#include "VelmoraCore/System/Apps/RunningAppRecord.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>

class QLineEdit;
class QListWidget;
class QVBoxLayout;

namespace velmora {

// The sheet in which the user chooses a running application for a new
// per-application rule. It lists the applications running with a taskbar
// entry, loaded each time the sheet comes on screen, leaves out those in
// existingBundleIds and filters them by the search text. Choosing a row
// calls onSelect, "Cancel" calls onCancel; the sheet never closes itself.
class RunningAppPickerView : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize fixedSheetSize{360, 400};

    // Where the running applications come from; required.
    using Loader = std::function<QList<RunningAppRecord>()>;

    RunningAppPickerView(QSet<QString> existingBundleIds,
                         std::function<void(const QString&)> onSelect,
                         std::function<void()> onCancel, QList<RunningAppRecord> apps = {},
                         QString searchText = {}, QWidget* parent = nullptr, Loader loader = {});

    // Fills apps() from the loader.
    void loadRunningApps();
    const QList<RunningAppRecord>& apps() const { return apps_; }
    // The records the rows show.
    QList<RunningAppRecord> filteredApps() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildHeader(QVBoxLayout& column);
    void buildList(QVBoxLayout& column);
    void rebuildRows();

    const QSet<QString> existingBundleIds_;
    const std::function<void(const QString&)> onSelect_;
    const std::function<void()> onCancel_;
    QList<RunningAppRecord> apps_;
    QString searchText_;
    const Loader loader_;
    QHash<QString, QIcon> icons_;
    QLineEdit* searchField_ = nullptr;
    QListWidget* rows_ = nullptr;
};

} // namespace velmora
