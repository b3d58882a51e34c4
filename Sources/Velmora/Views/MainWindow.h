#pragma once

#include "MainWindowView.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotScene.h"

#include <QMainWindow>
#include <QProcessEnvironment>
#include <QSize>

#include <optional>

namespace velmora {

// The main window, its content a MainWindowView. A staged screenshot run of
// the "home" scene opens it on Dictation, one of the "cleanup" scene on
// Transcripts, one of the "meeting" scene on Meetings, one of the "engines"
// scene on Setup's Dictation page at its speech-engine section, at the
// staged window size.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(
        MainWindowView::Environment environment, QWidget* parent = nullptr,
        const QProcessEnvironment& process = QProcessEnvironment::systemEnvironment());

    MainWindowView& view() const { return *view_; }

    // The window size of a staged "home" run; none when staging is off or
    // stages another scene.
    static std::optional<QSize> stagedHomeWindowSize(const QProcessEnvironment& process);
    // The same for a staged "cleanup" run.
    static std::optional<QSize> stagedCleanupWindowSize(const QProcessEnvironment& process);
    // The same for a staged "engines" run.
    static std::optional<QSize> stagedEnginesWindowSize(const QProcessEnvironment& process);

protected:
    void showEvent(QShowEvent* event) override;

private:
    static std::optional<QSize> stagedWindowSize(const QProcessEnvironment& process,
                                                 ScreenshotScene scene);

    MainWindowView* view_ = nullptr;
    std::optional<QSize> stagedWindowSize_;
};

} // namespace velmora
