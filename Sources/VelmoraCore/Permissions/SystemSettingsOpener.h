#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora {

// Opens the desktop's settings page that comes nearest to a privacy pane.
// Linux gates the microphone and the capture of other applications' audio
// through the sound server, so both, like the sound input page, open the
// sound settings of whichever sound settings program is installed; no desktop has a page for the X
// extensions that paste and the global hotkey use, so those open nothing.
// Programs are started directly, never through a shell.
class SystemSettingsOpener {
public:
    struct Anchors {
        static constexpr QLatin1StringView microphone{"Privacy_Microphone"};
        static constexpr QLatin1StringView accessibility{"Privacy_Accessibility"};
        static constexpr QLatin1StringView inputMonitoring{"Privacy_ListenEvent"};
        static constexpr QLatin1StringView screenCapture{"Privacy_ScreenCapture"};
        // The input page of the sound settings.
        static constexpr QLatin1StringView soundInput{"com.apple.preference.sound?input"};
    };

    struct Command {
        QString program;
        QStringList arguments;

        bool operator==(const Command&) const = default;
    };

    // Looks programs up in searchPaths; in $PATH when empty.
    explicit SystemSettingsOpener(QStringList searchPaths = {});

    // The programs that could show the page for anchor, in order of
    // preference, by program name.
    static std::vector<Command> candidateCommands(const QString& anchor);

    // The first candidate that is installed, with its program's full path.
    std::optional<Command> installedCommand(const QString& anchor) const;

    // Starts the installed command, detached. False, with a log line, when
    // there is nothing to open or it does not start.
    bool open(const QString& anchor) const;

private:
    QStringList searchPaths_;
};

} // namespace velmora
