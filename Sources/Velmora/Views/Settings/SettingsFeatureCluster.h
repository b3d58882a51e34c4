#pragma once

#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionGroup.h"

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace velmora {

// One section group of a settings page: its sections in a column, 16
// apart. The group's id is the cluster's scroll identity, so a scrolling
// page can bring it into view by that id, and its title names the cluster
// for assistive technologies; nothing of the group itself is drawn.
class SettingsFeatureCluster : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 16;

    explicit SettingsFeatureCluster(SettingsWindowSectionGroup group, QWidget* parent = nullptr);

    const SettingsWindowSectionGroup& group() const { return group_; }
    // The group's id, then any identity added.
    QStringList scrollIdentities() const;
    bool hasScrollIdentity(const QString& identity) const;
    // Lets the cluster answer to one more identity besides the group's id.
    void addScrollIdentity(const QString& identity);

    void addWidget(QWidget* section);
    QVBoxLayout& contentLayout() const { return *content_; }

    // The first cluster inside `root` (itself included) answering to
    // `identity`, or none.
    static SettingsFeatureCluster* find(const QWidget& root, const QString& identity);

private:
    const SettingsWindowSectionGroup group_;
    QStringList extraIdentities_;
    QVBoxLayout* content_;
};

} // namespace velmora
