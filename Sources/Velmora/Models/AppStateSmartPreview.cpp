#include "AppState.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QPointer>

namespace velmora {

void AppState::generateSmartModePreviewIfNeeded(const QString& rawText) {
    // It is the mode the user chose that counts, not the one an
    // application rule picked for this dictation.
    if (modeManager_.activeMode().aiEnabled) {
        return;
    }
    if (preferences_.defaults().boolean(AppPreferencesKeys::smartModePreviewDismissed)) {
        return;
    }
    // Characters as the user sees them, not code units.
    if (UnicodeTextSupport::graphemeCount(rawText) < smartPreviewMinimumLength) {
        return;
    }
    if (smartPreviewTask_) {
        smartPreviewTask_->cancel();
    }
    const QPointer<AppState> state(this);
    const QString text = rawText;
    smartPreviewTask_ = WorkflowTask::run([state, text](std::stop_token stop) -> QCoro::Task<> {
        if (!state) {
            co_return;
        }
        const TranscriptionMode smart = BuiltInModes::smart();
        QCoro::Task<QString> enhancing = state->enhancer().enhance(text, smart);
        const QString preview = co_await std::move(enhancing);
        if (!state || stop.stop_requested() || preview == text) {
            co_return;
        }
        state->setSmartModePreview(preview);
    });
}

void AppState::dismissSmartPreview() {
    setSmartModePreview(std::nullopt);
    if (smartPreviewTask_) {
        smartPreviewTask_->cancel();
    }
    preferences_.defaults().setBoolean(AppPreferencesKeys::smartModePreviewDismissed, true);
}

} // namespace velmora
