/*
 * Finds an installed sound settings program and starts it for the anchors that concern sound.
 * open() relies on installedCommand(), which tries the list from candidateCommands() in order. An
 * anchor without candidates and a system without any of the programs end the same way, with false.
 */
#include "SystemSettingsOpener.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

namespace velmora {

namespace {

// Has the same category name as the one in PermissionsManager.cpp, so one logging rule governs
// both.
Q_LOGGING_CATEGORY(permissionsLog, "com.dantrel.Permissions")

std::vector<SystemSettingsOpener::Command> soundSettingsCommands() {
    return {
        {QStringLiteral("pavucontrol"), {QStringLiteral("--tab=4")}},
        {QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}},
    };
}

} // namespace

SystemSettingsOpener::SystemSettingsOpener(QStringList searchPaths)
    : searchPaths_(std::move(searchPaths)) {}

std::vector<SystemSettingsOpener::Command>
SystemSettingsOpener::candidateCommands(const QString& anchor) {
    if (anchor == Anchors::microphone || anchor == Anchors::screenCapture ||
        anchor == Anchors::soundInput) {
        return soundSettingsCommands();
    }
    return {};
}

std::optional<SystemSettingsOpener::Command>
SystemSettingsOpener::installedCommand(const QString& anchor) const {
    for (Command command : candidateCommands(anchor)) {
        const QString path = QStandardPaths::findExecutable(command.program, searchPaths_);
        if (!path.isEmpty()) {
            // Keeps the path that was found, so open() starts that very file instead of searching
            // $PATH again.
            command.program = path;
            return command;
        }
    }
    return std::nullopt;
}

bool SystemSettingsOpener::open(const QString& anchor) const {
    const std::optional<Command> command = installedCommand(anchor);
    if (!command) {
        qCInfo(permissionsLog).noquote()
            << "No settings page to open for" << anchor << "on this system";
        return false;
    }
    // Success means only that the process started; its exit code is not observed.
    if (!QProcess::startDetached(command->program, command->arguments)) {
        qCWarning(permissionsLog).noquote() << "Failed to open settings for" << anchor;
        return false;
    }
    return true;
}

} // namespace velmora
