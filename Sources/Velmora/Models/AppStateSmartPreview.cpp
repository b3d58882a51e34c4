// What the Smart mode's preview offer reads and writes of this state.

#include "AppStateParts.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QPointer>

namespace velmora {
namespace {

// A free coroutine, so its arguments live in its own frame and do not depend on the lambda that
// called it. The state is needed only to start the request; once it is gone, the text comes back
// unchanged.
QCoro::Task<QString> smartPreviewRewrite(QPointer<AppState> state, QString text,
                                         TranscriptionMode mode) {
    if (!state) {
        co_return text;
    }
    QCoro::Task<QString> enhancing =
        state->enhancer().enhanceWithAI(std::move(text), std::move(mode));
    co_return co_await std::move(enhancing);
}

} // namespace

// Wires the offer to objects held in three ways: the mode manager by plain pointer, so it must
// outlive the offer; the defaults store by shared ownership; and the state weakly.
SmartModePreviewOffer AppState::Parts::makeSmartModePreviewOffer() {
    const QPointer<AppState> state(&owner_);
    ModeManager* const modeManager = &modeManager_;
    const std::shared_ptr<UserDefaultsStore> defaults = preferences_.defaultsPointer();
    SmartModePreviewOffer::Ports ports;
    // Asks for the active mode on each call, so a mode change is seen without rebuilding the
    // offer.
    ports.chosenModeRewrites = [modeManager] {
        return modeManager->activeMode().aiEnabled;
    };
    ports.wasDismissed = [defaults] {
        return defaults->boolean(AppPreferencesKeys::smartModePreviewDismissed);
    };
    ports.rememberDismissal = [defaults] {
        defaults->setBoolean(AppPreferencesKeys::smartModePreviewDismissed, true);
    };
    ports.enhanceWithAI = [state](QString text, TranscriptionMode mode) {
        return smartPreviewRewrite(state, std::move(text), std::move(mode));
    };
    SmartModePreviewOffer::Listener listener;
    // An empty optional is passed on too, which clears the published preview.
    listener.preview = [state](const std::optional<QString>& preview) {
        if (state) {
            state->setSmartModePreview(preview);
        }
    };
    return {std::move(ports), std::move(listener)};
}

void AppState::dismissSmartPreview() {
    parts_->smartModePreviewOffer_.dismissSmartPreview();
}

} // namespace velmora
