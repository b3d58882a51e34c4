#pragma once

#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"

#include <QString>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

// Offers the Smart mode's rewrite of a plain dictation: only while the mode
// the user chose does not rewrite, the offer was never dismissed and the
// text has at least 20 characters as the user sees them. The newest
// dictation's rewrite wins; a rewrite that changes nothing offers nothing.
//
// A rewrite under way keeps what it needs alive itself: the owner may go
// while one runs. Main thread only.
class SmartModePreviewOffer final {
public:
    struct Ports {
        // The mode the user chose rewrites with a language model.
        std::function<bool()> chosenModeRewrites;
        std::function<bool()> wasDismissed;
        // Remembers, also across restarts, that the offer was dismissed.
        std::function<void()> rememberDismissal;
        // Rewrites text for the mode; never throws.
        std::function<QCoro::Task<QString>(QString, TranscriptionMode)> enhanceWithAI;
    };

    struct Listener {
        // The rewrite offered; none once dismissed.
        std::function<void(const std::optional<QString>& preview)> preview;
    };

    static constexpr qsizetype minimumLength = 20;

    SmartModePreviewOffer(Ports ports, Listener listener);
    ~SmartModePreviewOffer();
    SmartModePreviewOffer(const SmartModePreviewOffer&) = delete;
    SmartModePreviewOffer& operator=(const SmartModePreviewOffer&) = delete;

    // Starts the rewrite of rawText when it qualifies, superseding the one
    // under way; returns at once.
    void generateSmartModePreviewIfNeeded(const QString& rawText);
    // Clears the offer, stops its rewrite and never offers one again.
    void dismissSmartPreview();

private:
    struct Shared {
        Ports ports;
        Listener listener;
    };

    static QCoro::Task<> rewrite(std::shared_ptr<const Shared> shared, QString text,
                                 std::stop_token stop);
    void cancelSmartPreviewTask();

    const std::shared_ptr<const Shared> shared_;
    // The stop of the preview's rewrite under way, which runs on by itself.
    std::optional<std::stop_source> smartPreviewTask_;
};

} // namespace velmora
