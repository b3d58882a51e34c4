/*
 * Lays out sections in a column and lets a page look the column up by identity. The group's fixed
 * id and the added identities are checked together by hasScrollIdentity, which both
 * addScrollIdentity and find rely on.
 */
#include "SettingsFeatureCluster.h"

#include <QVBoxLayout>

#include <utility>

namespace velmora {

SettingsFeatureCluster::SettingsFeatureCluster(SettingsWindowSectionGroup group, QWidget* parent)
    : QWidget(parent), group_(std::move(group)), content_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("settingsCluster_") + group_.id);
    setAccessibleName(group_.title);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(spacing);
}

QStringList SettingsFeatureCluster::scrollIdentities() const {
    return QStringList{group_.id} + extraIdentities_;
}

bool SettingsFeatureCluster::hasScrollIdentity(const QString& identity) const {
    return group_.id == identity || extraIdentities_.contains(identity);
}

void SettingsFeatureCluster::addScrollIdentity(const QString& identity) {
    // Keeps scrollIdentities() free of repeats, the group's own id included.
    if (hasScrollIdentity(identity)) {
        return;
    }
    extraIdentities_.append(identity);
}

void SettingsFeatureCluster::addWidget(QWidget* section) {
    content_->addWidget(section);
}

SettingsFeatureCluster* SettingsFeatureCluster::find(const QWidget& root, const QString& identity) {
    // findChildren returns descendants only, so root is tested by itself first. It therefore wins
    // when a cluster inside it answers to the same identity.
    if (auto* self = qobject_cast<SettingsFeatureCluster*>(const_cast<QWidget*>(&root));
        self != nullptr && self->hasScrollIdentity(identity)) {
        return self;
    }
    const QList<SettingsFeatureCluster*> clusters = root.findChildren<SettingsFeatureCluster*>();
    for (SettingsFeatureCluster* cluster : clusters) {
        if (cluster->hasScrollIdentity(identity)) {
            return cluster;
        }
    }
    return nullptr;
}

} // namespace velmora
