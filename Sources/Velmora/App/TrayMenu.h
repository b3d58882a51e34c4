#pragma once

#include <QLatin1StringView>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace velmora {

class RecordingState;
class VelmoraApp;

// The tray icon's right-click menu: "Open Dantrel", the dictation toggle
// with the global chord beside it, then the application's own commands
// (Settings, Check for Updates, Quit).
class TrayMenu {
public:
    struct Handlers {
        std::function<void()> openApp;
        std::function<void()> toggleDictation;
    };

    static constexpr QLatin1StringView openAppTitle{"Open Dantrel"};
    static constexpr QLatin1StringView startDictationTitle{"Start Dictation"};
    static constexpr QLatin1StringView stopDictationTitle{"Stop Dictation"};

    TrayMenu(const VelmoraApp& commands, Handlers handlers);
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    QMenu& menu() const { return *menu_; }
    // Names the toggle after what it would do now, with the chord that does
    // the same from anywhere.
    void update(const RecordingState& state, const QString& chord);

    // The toggle's title: "Stop Dictation" while capture is under way,
    // "Start Dictation" otherwise, the chord after a tab (shown in the
    // menu's shortcut column) when there is one.
    static QString dictationTitle(const RecordingState& state, const QString& chord);

private:
    std::unique_ptr<QMenu> menu_;
    QAction* dictation_ = nullptr;
};

} // namespace velmora
