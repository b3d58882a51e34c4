#pragma once

#include <QString>

#include <utility>

namespace velmora {

// The verdict on an input source under its channel rule.
class AudioSourceHealth {
public:
    enum class Kind {
        // The channel rule finds signal.
        ready,
        // No signal where the channel rule looks.
        silent,
        // The signal reaches full scale.
        clipping,
        // The source or channel cannot be used; text() says why.
        unavailable,
        // A system permission is missing; text() names it.
        permissionRequired,
    };

    static AudioSourceHealth ready() { return AudioSourceHealth(Kind::ready, {}); }
    static AudioSourceHealth silent() { return AudioSourceHealth(Kind::silent, {}); }
    static AudioSourceHealth clipping() { return AudioSourceHealth(Kind::clipping, {}); }
    static AudioSourceHealth unavailable(QString message) {
        return AudioSourceHealth(Kind::unavailable, std::move(message));
    }
    static AudioSourceHealth permissionRequired(QString permissionName) {
        return AudioSourceHealth(Kind::permissionRequired, std::move(permissionName));
    }

    Kind kind() const noexcept { return kind_; }
    // The message of unavailable, the permission name of
    // permissionRequired; empty for the others.
    const QString& text() const noexcept { return text_; }

    bool operator==(const AudioSourceHealth&) const = default;

private:
    AudioSourceHealth(Kind kind, QString text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    QString text_;
};

} // namespace velmora
