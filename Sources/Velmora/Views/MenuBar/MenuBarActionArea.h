#pragma once

#include "MenuBarActionButton.h"
#include "VelmoraCore/Permissions/PermissionSummary.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace velmora {

// What the popover's attention banner offers under its status line: the
// buttons that fix the readiness state, or the progress of the model
// download that will.
struct MenuBarActionArea {
    enum class Arrangement { row, column };

    // A model download under way.
    struct Download {
        double fraction = 0;
        QString caption;
        bool operator==(const Download&) const = default;
    };

    Arrangement arrangement = Arrangement::column;
    QList<MenuBarActionButton> buttons;
    std::optional<Download> download;

    bool operator==(const MenuBarActionArea&) const = default;

    // The area for a readiness. profileName and profileModelId name the
    // recommended voice quality profile and its preferred model, whose entry
    // in downloadProgress (model id to fraction) means it is downloading.
    static MenuBarActionArea make(const WorkspaceReadiness& readiness,
                                  const PermissionSummary& permissions, const QString& profileName,
                                  const QString& profileModelId,
                                  const QMap<QString, double>& downloadProgress);

    // Microphone, Accessibility, Input Monitoring: one button for each that
    // is not granted.
    static QList<MenuBarActionButton>
    missingPermissionButtons(const PermissionSummary& permissions);
    // Accessibility, Input Monitoring: one button for each that is not
    // granted.
    static QList<MenuBarActionButton>
    optionalPermissionButtons(const PermissionSummary& permissions);
};

} // namespace velmora
