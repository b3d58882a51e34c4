#pragma once

#include "SettingsPageEnvironment.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace velmora {

class SettingsFeatureCluster;
class SettingsPageHeader;

// One settings page: its header, then one feature cluster per section group
// of the tab holding that group's sections in their fixed order (the
// Diagnostics page: the readiness view over all of its groups instead). A
// group list shorter than the page expects leaves the missing clusters out.
// The page keeps no state; a new tab means a new page.
class SettingsTabDetailContent : public QWidget {
    Q_OBJECT

public:
    // The space between the header and the clusters, one under the other.
    static constexpr int spacing = 32;
    static constexpr int modeEditorMinimumHeight = 600;
    static constexpr int advancedEngineSpacing = 24;

    // The header's words.
    struct Header {
        QString title;
        QString subtitle;
        QString icon;

        bool operator==(const Header&) const = default;
    };

    // Where one cluster stands: the position of its group in the tab's list
    // (counting from 0), the sections it holds and any identity it answers
    // to besides its group's id.
    struct ClusterPlan {
        int groupIndex = 0;
        QStringList sections;
        std::optional<QString> extraIdentity;
    };

    SettingsTabDetailContent(SettingsPageEnvironment environment, SettingsWindowTab tab,
                             QWidget* parent = nullptr);

    SettingsWindowTab tab() const { return tab_; }
    SettingsPageHeader& header() const { return *header_; }
    // In page order.
    const QList<SettingsFeatureCluster*>& clusters() const { return clusters_; }

    static Header header(SettingsWindowTab tab, AppDistributionChannel channel);
    // The clusters of a tab in page order; none for the Diagnostics page.
    static QList<ClusterPlan> clusterPlan(SettingsWindowTab tab);

private:
    void buildDiagnostics(const QList<SettingsWindowSectionGroup>& groups);
    void buildClusters(const QList<SettingsWindowSectionGroup>& groups);
    QWidget* makeSection(const QString& name, const QList<SettingsWindowSectionGroup>& groups);

    const SettingsPageEnvironment environment_;
    const SettingsWindowTab tab_;
    SettingsPageHeader* header_ = nullptr;
    QList<SettingsFeatureCluster*> clusters_;
};

} // namespace velmora
