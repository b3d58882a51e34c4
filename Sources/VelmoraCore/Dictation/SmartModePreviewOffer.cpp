#include "SmartModePreviewOffer.h"

#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <utility>

namespace velmora {

SmartModePreviewOffer::SmartModePreviewOffer(Ports ports, Listener listener)
    : shared_(std::make_shared<const Shared>(Shared{std::move(ports), std::move(listener)})) {}

SmartModePreviewOffer::~SmartModePreviewOffer() {
    cancelSmartPreviewTask();
}

void SmartModePreviewOffer::generateSmartModePreviewIfNeeded(const QString& rawText) {
    // It is the mode the user chose that counts, not the one an
    // application rule picked for this dictation.
    if (shared_->ports.chosenModeRewrites() || shared_->ports.wasDismissed()) {
        return;
    }
    // Characters as the user sees them, not code units.
    if (UnicodeTextSupport::graphemeCount(rawText) < minimumLength) {
        return;
    }
    cancelSmartPreviewTask();
    smartPreviewTask_.emplace();
    // Runs on by itself; its stop source stays here.
    const QCoro::Task<> detached = rewrite(shared_, rawText, smartPreviewTask_->get_token());
}

void SmartModePreviewOffer::dismissSmartPreview() {
    shared_->listener.preview(std::nullopt);
    cancelSmartPreviewTask();
    shared_->ports.rememberDismissal();
}

QCoro::Task<> SmartModePreviewOffer::rewrite(std::shared_ptr<const Shared> shared, QString text,
                                             std::stop_token stop) {
    QCoro::Task<QString> enhancing = shared->ports.enhanceWithAI(text, BuiltInModes::smart());
    const QString preview = co_await std::move(enhancing);
    if (stop.stop_requested() || preview == text) {
        co_return;
    }
    shared->listener.preview(preview);
}

void SmartModePreviewOffer::cancelSmartPreviewTask() {
    if (smartPreviewTask_) {
        smartPreviewTask_->request_stop();
    }
}

} // namespace velmora
