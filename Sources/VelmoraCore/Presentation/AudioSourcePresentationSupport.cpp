/*
 * Builds the sentences and labels that views show for an audio input from a diagnostics snapshot,
 * a channel policy or a stored configuration. primaryStatus and detail both switch on the health
 * kind and look for signal through firstChannel, but for a ready source they pick the input number
 * differently: primaryStatus goes by where signal is, detail by the policy's channel first.
 * selectedSource instead matches the remembered source against the devices present now. Apart from
 * the meeting text, which is built once, nothing is kept between calls.
 */
#include "AudioSourcePresentationSupport.h"

#include "VelmoraCore/Audio/Sources/AudioSourceResolution.h"
#include "VelmoraCore/Meetings/Presentation/MeetingFirstValuePlan.h"

#include <algorithm>
#include <optional>

namespace velmora::AudioSourcePresentationSupport {
namespace {

// The first channel with the flag set, by its number.
std::optional<qint64> firstChannel(const AudioSourceDiagnosticsSnapshot& snapshot,
                                   bool AudioChannelActivity::*flag) {
    // List order decides when several channels have the flag. The number handed back is the
    // channel's own index field, not its position in the list.
    const auto found =
        std::find_if(snapshot.channels.begin(), snapshot.channels.end(),
                     [flag](const AudioChannelActivity& activity) { return activity.*flag; });
    if (found == snapshot.channels.end()) {
        return std::nullopt;
    }
    return found->index;
}

QString signalDetectedOn(qint64 channel) {
    return QStringLiteral("Signal detected on Input %1. Dantrel will use it for dictation.")
        .arg(channel);
}

} // namespace

QString primaryStatus(const AudioSourceDiagnosticsSnapshot& snapshot) {
    const QString& source = snapshot.sourceName;
    switch (snapshot.health.kind()) {
    case AudioSourceHealth::Kind::unavailable:
        return source + QStringLiteral(" is unavailable: ") + snapshot.health.text();
    case AudioSourceHealth::Kind::permissionRequired:
        // The health text opens this sentence, so it has to read as the name of what needs
        // permission; for an unavailable source it follows the colon as the reason.
        return snapshot.health.text() + QStringLiteral(" permission is required");
    case AudioSourceHealth::Kind::ready:
        if (const auto active = firstChannel(snapshot, &AudioChannelActivity::isActive)) {
            // arg() binds to the literal before the + joins them, so a "%1" inside a source name
            // is left as it is.
            return source + QStringLiteral(" is ready on input %1").arg(*active);
        }
        return source + QStringLiteral(" is ready");
    case AudioSourceHealth::Kind::silent:
        return source + QStringLiteral(" is silent");
    case AudioSourceHealth::Kind::clipping:
        return source + QStringLiteral(" is clipping");
    }
    // The switch has no default, so the compiler can warn when a new kind is not handled. Getting
    // here is undefined behaviour; a new kind needs its own case.
    Q_UNREACHABLE();
    return {};
}

QString detail(const AudioSourceDiagnosticsSnapshot& snapshot) {
    const QString& source = snapshot.sourceName;
    const std::optional<qint64> chosen = snapshot.channelPolicy.channel();
    const std::optional<qint64> active = firstChannel(snapshot, &AudioChannelActivity::isActive);
    switch (snapshot.health.kind()) {
    case AudioSourceHealth::Kind::unavailable:
        return source +
               QStringLiteral(" is unavailable. Reconnect it or choose System Default in Audio "
                              "Devices.");
    case AudioSourceHealth::Kind::permissionRequired:
        return snapshot.health.text() +
               QStringLiteral(" permission is required. Open system settings, allow access, then "
                              "test capture again.");
    case AudioSourceHealth::Kind::ready:
        // The policy's channel goes before the active one: with channel 2 chosen and signal first
        // found on 1, this names Input 2 while primaryStatus names input 1.
        if (chosen) {
            return signalDetectedOn(*chosen);
        }
        if (active) {
            return signalDetectedOn(*active);
        }
        return QStringLiteral("Signal detected. Dantrel will use ") + source +
               QStringLiteral(" for dictation.");
    case AudioSourceHealth::Kind::silent:
        if (!chosen) {
            return source +
                   QStringLiteral(" is silent. Try another input or check interface gain.");
        }
        // The chosen input can be silent while another carries signal. With 1 chosen and 2 active,
        // the text reports Input 1 as silent and points to Input 2.
        if (active) {
            return QStringLiteral(
                       "Input %1 is silent. Signal is present on Input %2, so choose that "
                       "input or move the cable.")
                .arg(*chosen)
                .arg(*active);
        }
        return QStringLiteral("Input %1 is silent. Check interface gain or choose another input.")
            .arg(*chosen);
    case AudioSourceHealth::Kind::clipping:
        // Looks for the clipping flag rather than the chosen or first active channel, so the
        // number is that of an input that is too loud.
        if (const auto clipping = firstChannel(snapshot, &AudioChannelActivity::isClipping)) {
            return QStringLiteral(
                       "Input %1 is clipping. Lower the interface gain before recording.")
                .arg(*clipping);
        }
        return source + QStringLiteral(" is clipping. Lower the interface gain before recording.");
    }
    Q_UNREACHABLE();
    return {};
}

QString healthLabel(const AudioSourceHealth& health) {
    switch (health.kind()) {
    case AudioSourceHealth::Kind::unavailable:
        return QStringLiteral("Unavailable");
    case AudioSourceHealth::Kind::permissionRequired:
        return QStringLiteral("Permission needed");
    case AudioSourceHealth::Kind::ready:
        return QStringLiteral("Ready");
    case AudioSourceHealth::Kind::silent:
        return QStringLiteral("Silent");
    case AudioSourceHealth::Kind::clipping:
        return QStringLiteral("Clipping");
    }
    Q_UNREACHABLE();
    return {};
}

QString channelPolicyLabel(const AudioChannelPolicy& policy) {
    switch (policy.kind()) {
    case AudioChannelPolicy::Kind::automaticActiveChannel:
        return QStringLiteral("Use active input");
    case AudioChannelPolicy::Kind::mixActiveChannels:
        return QStringLiteral("Mix active inputs");
    case AudioChannelPolicy::Kind::specificChannel:
        // A policy of this kind that carries no channel number reads "Input 0".
        return QStringLiteral("Input %1").arg(policy.channel().value_or(0));
    }
    Q_UNREACHABLE();
    return {};
}

QString sourceLabel(const AudioSourceConfiguration& configuration) {
    return configuration.source ? configuration.source->displayName
                                : AudioSourceConfiguration::systemDefaultSourceName;
}

std::optional<AudioInputSourceDevice>
selectedSource(const AudioSourceConfiguration& configuration,
               const QList<AudioInputSourceDevice>& presentSources) {
    const AudioSourceResolution resolution =
        AudioSourceResolution::resolve(configuration.source, presentSources);
    // A remembered source ends here even when it was not found, so the picker shows nothing chosen
    // instead of passing the default input off as it.
    if (resolution.kind != AudioSourceResolution::Kind::systemDefault) {
        return resolution.device;
    }
    const auto defaultInput =
        std::find_if(presentSources.begin(), presentSources.end(),
                     [](const AudioInputSourceDevice& device) { return device.isDefault; });
    if (defaultInput == presentSources.end()) {
        return std::nullopt;
    }
    return *defaultInput;
}

const QString& meetingCaptureReadyDetail() {
    // Built on the first call and kept until the program ends, which is what makes returning a
    // reference valid. The plan's detail is read that one time.
    static const QString text =
        QStringLiteral("Meeting capture is ready. ") + MeetingFirstValuePlan::standard().detail;
    return text;
}

} // namespace velmora::AudioSourcePresentationSupport
