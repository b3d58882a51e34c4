/*
 * Checks how a remembered audio source is matched against the inputs present now, and how a chosen
 * device is turned into something to remember. A table of stored identities is resolved against
 * one fixed list in which indexes have moved since they were stored. A stable name decides
 * whenever there is one; the index counts only without it. The outcome is the system default, a
 * present device or an unavailable one.
 */
#include "VelmoraCore/Audio/Sources/AudioSourceResolution.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace audioSourceResolutionTests {

using Kind = AudioSourceResolution::Kind;

// Fills only the fields that matching looks at. No input is marked as default, so a system default
// result cannot come from a flag in the list.
AudioInputSourceDevice input(quint32 index, std::optional<QString> sourceName, QString name) {
    return AudioInputSourceDevice{.id = index,
                                  .uid = std::move(sourceName),
                                  .avCaptureUniqueID = std::nullopt,
                                  .name = std::move(name),
                                  .inputChannelCount = 1,
                                  .isDefault = false,
                                  .isVirtual = false};
}

// After a restart: the headset that was 12 is now 7, and 12 is the webcam.
const QList<AudioInputSourceDevice> present{
    input(7, QStringLiteral("usb_headset"), QStringLiteral("USB Headset")),
    input(12, QStringLiteral("webcam"), QStringLiteral("Webcam")),
    input(20, std::nullopt, QStringLiteral("Unnamed Input")),
};

// Each row gives a stored identity, the expected kind and the expected device ID. For example,
// index 12 with the name "usb_headset" resolves to 7: going by the index would silently record
// from the webcam.
TEST(AudioSourceResolutionTest, FindsANamedSourceByNameAndAnUnnamedOneByIndex) {
    const struct {
        const char* name;
        // Empty means nothing was ever chosen, which differs from an identity whose fields are
        // empty, though both resolve to the system default.
        std::optional<AudioSourceIdentity> source;
        Kind kind;
        // Set only for a present device. "studio_mic" with index 12 expects none, although 12 is
        // in the list, because a named source never falls back to its index.
        std::optional<quint32> deviceID;
    } cases[] = {
        {"no source is the system default", std::nullopt, Kind::systemDefault, std::nullopt},
        {"a source with neither name nor index is the system default",
         AudioSourceIdentity{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Mic")},
         Kind::systemDefault, std::nullopt},
        {"a name wins over a stored index that now names another input",
         AudioSourceIdentity{12, QStringLiteral("usb_headset"), std::nullopt,
                             QStringLiteral("USB Headset")},
         Kind::present, 7U},
        {"a name without an index is found",
         AudioSourceIdentity{std::nullopt, QStringLiteral("usb_headset"), std::nullopt,
                             QStringLiteral("USB Headset")},
         Kind::present, 7U},
        {"a name that is not present is unavailable even when its index is",
         AudioSourceIdentity{12, QStringLiteral("studio_mic"), std::nullopt,
                             QStringLiteral("Studio Mic")},
         Kind::unavailable, std::nullopt},
        {"a source without a name is found by its index",
         AudioSourceIdentity{12, std::nullopt, std::nullopt, QStringLiteral("Audio Device 12")},
         Kind::present, 12U},
        {"an empty name counts as none",
         AudioSourceIdentity{20, QString(), std::nullopt, QStringLiteral("Audio Device 20")},
         Kind::present, 20U},
        {"a source without a name whose index is gone is unavailable",
         AudioSourceIdentity{87, std::nullopt, std::nullopt, QStringLiteral("Audio Device 87")},
         Kind::unavailable, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const AudioSourceResolution resolution =
            AudioSourceResolution::resolve(testCase.source, present);
        EXPECT_EQ(resolution.kind, testCase.kind);
        EXPECT_EQ(resolution.deviceID(), testCase.deviceID);
        // The device itself is filled in exactly when the kind is present, so callers can rely on
        // either one.
        EXPECT_EQ(resolution.device.has_value(), testCase.kind == Kind::present);
    }
}

// The identity takes index, stable name and display name from the matching record, so the choice
// can later be found by name even if 7 belongs to something else. An ID that is not listed, such
// as 99, gives no identity at all.
TEST(AudioSourceResolutionTest, AChosenDeviceIsRememberedWithItsName) {
    EXPECT_EQ(AudioSourceResolution::identityForChosenDevice(7, present),
              (AudioSourceIdentity{7, QStringLiteral("usb_headset"), std::nullopt,
                                   QStringLiteral("USB Headset")}));
    EXPECT_EQ(AudioSourceResolution::identityForChosenDevice(99, present), std::nullopt);
}

} // namespace audioSourceResolutionTests
} // namespace
} // namespace velmora
