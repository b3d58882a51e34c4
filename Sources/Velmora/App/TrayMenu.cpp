/*
 * Builds the tray menu once and afterwards changes only the text of its dictation action. The
 * click handlers are moved into connections that end with the menu, and the shared application
 * commands are appended last.
 */
#include "TrayMenu.h"

#include "VelmoraApp.h"
#include "VelmoraCore/Dictation/RecordingState.h"

#include <QAction>
#include <QMenu>

namespace velmora {

TrayMenu::TrayMenu(const VelmoraApp& commands, Handlers handlers)
    : menu_(std::make_unique<QMenu>(QString(VelmoraApp::applicationMenuTitle))) {
    menu_->setObjectName(QStringLiteral("trayMenu"));
    QAction* open = menu_->addAction(QString(openAppTitle));
    open->setObjectName(QStringLiteral("openAppAction"));
    QObject::connect(open, &QAction::triggered, menu_.get(),
                     [openApp = std::move(handlers.openApp)] {
                         if (openApp) {
                             openApp();
                         }
                     });
    // Until the first update(), the title is the idle one without a chord.
    dictation_ = menu_->addAction(dictationTitle(RecordingState::idle(), QString()));
    dictation_->setObjectName(QStringLiteral("toggleDictationAction"));
    QObject::connect(dictation_, &QAction::triggered, menu_.get(),
                     [toggle = std::move(handlers.toggleDictation)] {
                         if (toggle) {
                             toggle();
                         }
                     });
    menu_->addSeparator();
    commands.populateApplicationMenu(*menu_, Qt::WidgetShortcut);
}

// Defined here because deleting the QMenu needs its full type, which the header only declares.
TrayMenu::~TrayMenu() = default;

void TrayMenu::update(const RecordingState& state, const QString& chord) {
    dictation_->setText(dictationTitle(state, chord));
}

QString TrayMenu::dictationTitle(const RecordingState& state, const QString& chord) {
    const QString title(state.isActiveRecording() ? stopDictationTitle : startDictationTitle);
    // An idle state with the chord "Ctrl+D" gives "Start Dictation", a tab and "Ctrl+D".
    return chord.isEmpty() ? title : title + u'\t' + chord;
}

} // namespace velmora
