#pragma once

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"

#include <QObject>
#include <QString>

#include <memory>

namespace velmora {

// The main window's selected workspace, shared by its views and remembered
// across launches under "lastSelectedTab". Main thread only.
class MainWindowNavigationModel final : public QObject {
    Q_OBJECT

public:
    static inline const QString lastSelectedTabKey = QStringLiteral("lastSelectedTab");

    // Restores the stored tab (its sidebar entry, so a stored "files" opens
    // history; a settings page stored by an older version opens setup);
    // selectedTab when nothing usable is stored. Writes nothing.
    explicit MainWindowNavigationModel(MainWindowTab selectedTab,
                                       std::shared_ptr<UserDefaultsStore> defaults,
                                       QObject* parent = nullptr);

    MainWindowTab selectedTab() const { return selectedTab_; }

    // Selects the tab's sidebar entry and stores its raw value at once.
    void show(MainWindowTab tab);

Q_SIGNALS:
    void selectedTabChanged(velmora::MainWindowTab selectedTab);

private:
    const std::shared_ptr<UserDefaultsStore> defaults_;
    MainWindowTab selectedTab_;
};

} // namespace velmora
