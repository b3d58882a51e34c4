/*
 * Checks how PulseAudio sources become the list of selectable audio inputs. Most tests feed
 * hand-made sources and a default name straight into the inventory, so filtering, order, default
 * marking, virtual marking and microphone matching are tested without a server. The last two go
 * through a device server object: one compares the result with devices created for the test, the
 * other points the client at a socket path that does not exist.
 */
#include "Support/PulseTestDevices.h"
#include "Support/PulseTestSource.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Platform/Pulse/PulseDeviceServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using dantrel::test::PulseTestDevices;
using dantrel::test::PulseTestSource;

// Defaults describe a mono hardware source that is not a monitor, so a test spells out only what
// it varies. The sample rate is fixed because no expectation here depends on it.
PulseSource source(std::uint32_t index, const char* name, const char* description,
                   std::uint32_t channels = 1, bool isHardware = true, bool isMonitor = false) {
    return PulseSource{
        .index = index,
        .name = QString::fromUtf8(name),
        .description = QString::fromUtf8(description),
        .isMonitor = isMonitor,
        .isHardware = isHardware,
        .channelCount = channels,
        .sampleRate = 48000,
    };
}

// Returns a copy, not a pointer into the list, so callers may pass a temporary list. A record
// without a uid never matches, because an empty optional is unequal to every string.
std::optional<AudioInputSourceDevice> recordNamed(const QList<AudioInputSourceDevice>& records,
                                                  const QString& uid) {
    const auto found =
        std::find_if(records.begin(), records.end(),
                     [&](const AudioInputSourceDevice& record) { return record.uid == uid; });
    if (found == records.end()) {
        return std::nullopt;
    }
    return *found;
}

// Five sources go in and three come out: the one with no channels and the one with an empty
// description are dropped. The monitor stays, since it can be recorded from like any other input.
TEST(AudioSourceInventoryTest, ListsInputsWithChannelsAndNamesInServerOrder) {
    const std::vector<PulseSource> sources{
        source(5, "alsa_input.usb-interface", "USB Interface", 8),
        source(0, "alsa_output.pci.monitor", "Monitor of Built-in Audio", 2, true, true),
        source(3, "no_channels", "Output only", 0),
        source(4, "no_description", ""),
        source(2, "alsa_input.pci-mic", "Built-in Microphone", 2),
    };
    const QList<AudioInputSourceDevice> records =
        AudioSourceInventory::inputSources(sources, QStringLiteral("alsa_input.pci-mic"));

    // Must stop the test on a mismatch, because the indexing below would run past a shorter list.
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0], (AudioInputSourceDevice{
                              .id = 5,
                              .uid = QStringLiteral("alsa_input.usb-interface"),
                              .avCaptureUniqueID = QStringLiteral("alsa_input.usb-interface"),
                              .name = QStringLiteral("USB Interface"),
                              .inputChannelCount = 8,
                              .isDefault = false,
                              .isVirtual = false,
                          }));
    // Server order 5, 0, 2 is kept, not sorted by index. Index 0 is a valid id and must not be
    // treated as missing.
    EXPECT_EQ(records[1].id, 0U);
    EXPECT_EQ(records[2].id, 2U);
    EXPECT_TRUE(records[2].isDefault);
    // Only the source whose stable name equals the given default is marked, so the count rules out
    // a second default.
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const auto& record) { return record.isDefault; }),
              1);
    // The identity carries the index, stable name, capture ID and display name together, which
    // lets a stored choice be found again later.
    EXPECT_EQ(records[2].sourceIdentity(),
              (AudioSourceIdentity{2, QStringLiteral("alsa_input.pci-mic"),
                                   QStringLiteral("alsa_input.pci-mic"),
                                   QStringLiteral("Built-in Microphone")}));
}

// Covers both ways to lack a default: no name at all, and a name that matches no listed source.
// Neither may fall back to the first entry.
TEST(AudioSourceInventoryTest, WithoutAKnownDefaultNoRecordIsTheDefault) {
    // Index 0 is a real source here, so an unreadable default must not pick it.
    const std::vector<PulseSource> sources{source(0, "first", "First"),
                                           source(1, "second", "Second")};
    for (const std::optional<QString>& defaultName :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("gone"))}) {
        for (const AudioInputSourceDevice& record :
             AudioSourceInventory::inputSources(sources, defaultName)) {
            EXPECT_FALSE(record.isDefault) << record.name.toStdString();
        }
    }
}

// One source and the virtual flag expected for it; the text labels the failure output.
struct VirtualCase {
    std::string name;
    PulseSource source;
    bool isVirtual;
};

// A source counts as virtual if its description or stable name holds a marker, if it is a monitor,
// or if the server does not report it as hardware. Markers match in either case and inside longer
// words, so "Virtualizer Pro" is virtual too. The monitor case keeps the hardware flag set, which
// shows that being a monitor is enough.
TEST(AudioSourceInventoryTest, MarksSoftwareDevices) {
    const std::vector<VirtualCase> cases{
        {"a sound card's microphone", source(1, "alsa_input.pci-mic", "Built-in Microphone"),
         false},
        {"a marker in the name in capitals", source(1, "alsa_input.x", "MULTI-OUTPUT Device"),
         true},
        {"a marker in the stable name", source(1, "alsa_input.Aggregate-2", "Studio"), true},
        {"a word that merely contains a marker", source(1, "alsa_input.x", "Virtualizer Pro"),
         true},
        {"every marker counts", source(1, "vb-cable_a", "Cable A"), true},
        {"a monitor of a sound card",
         source(1, "alsa_output.pci.monitor", "Monitor of Speakers", 2, true, true), true},
        {"a source the server makes in software", source(1, "dantrel_mic", "Remapped", 1, false),
         true},
    };
    for (const VirtualCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case is listed alone and without a default, so only its own fields can affect the
        // flag.
        const QList<AudioInputSourceDevice> records =
            AudioSourceInventory::inputSources({testCase.source}, std::nullopt);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].isVirtual, testCase.isVirtual);
    }
}

// The capture ID names the microphone that belongs to a record. An equal stable name is tried
// first, then an equal description, and only microphones that have a stable name can supply an ID.
TEST(AudioSourceInventoryTest, MatchesMicrophonesByStableNameThenByName) {
    const std::vector<PulseSource> sources{
        // A monitor is not a microphone: its own name never matches ...
        source(0, "headset.monitor", "Headset", 2, true, true),
        // ... but a microphone with the same description does.
        source(1, "headset_mic", "Headset"),
        source(2, "speakers.monitor", "Monitor of Speakers", 2, true, true),
        // Without a stable name only the description can match.
        source(3, "", "Headset"),
    };
    const QList<AudioInputSourceDevice> records =
        AudioSourceInventory::inputSources(sources, std::nullopt);
    ASSERT_EQ(records.size(), 4);
    // "headset.monitor" is no microphone's stable name, so the description "Headset" decides and
    // leads to "headset_mic".
    EXPECT_EQ(records[0].avCaptureUniqueID, QStringLiteral("headset_mic"));
    EXPECT_EQ(records[1].avCaptureUniqueID, QStringLiteral("headset_mic"));
    // No microphone is described as "Monitor of Speakers", so the ID stays empty instead of
    // holding the monitor's own name.
    EXPECT_EQ(records[2].avCaptureUniqueID, std::nullopt);
    // An empty stable name becomes no uid at all, yet the record is still listed and borrows its
    // ID from the other "Headset".
    EXPECT_EQ(records[3].uid, std::nullopt);
    EXPECT_EQ(records[3].avCaptureUniqueID, QStringLiteral("headset_mic"));
}

TEST(AudioSourceInventoryTest, ListsTheServersSourcesAsTheyComeAndGo) {
    // Has to outlive the queries below, which expect its microphone and sink to be present on the
    // server.
    const PulseTestDevices devices;
    auto sine = PulseTestSource::sine();
    // Name and index are copied now because the source is destroyed before the last lookup.
    const QString sineName = sine->name();
    const std::uint32_t sineIndex = sine->index();

    const QList<AudioInputSourceDevice> records =
        AudioSourceInventory::availableInputSources(PulseDeviceServer());
    const auto microphone = recordNamed(records, devices.microphoneName());
    const auto monitor = recordNamed(records, devices.sinkName() + QStringLiteral(".monitor"));
    const auto tone = recordNamed(records, sineName);
    // The optionals are dereferenced below, so a missing record has to end the test here.
    ASSERT_TRUE(microphone && monitor && tone);

    EXPECT_EQ(tone->id, sineIndex);
    EXPECT_EQ(tone->name, sine->description());
    EXPECT_EQ(tone->inputChannelCount, 1);
    EXPECT_EQ(tone->avCaptureUniqueID, sineName);
    EXPECT_EQ(microphone->name, QStringLiteral("Dantrel_Test_Microphone"));
    EXPECT_EQ(microphone->avCaptureUniqueID, devices.microphoneName());
    EXPECT_EQ(monitor->avCaptureUniqueID, std::nullopt);
    // Null sinks, remapped and generated sources are all software.
    EXPECT_TRUE(tone->isVirtual && microphone->isVirtual && monitor->isVirtual);

    const auto defaults = std::count_if(records.begin(), records.end(),
                                        [](const auto& record) { return record.isDefault; });
    // The live server is expected to have a default source that is in the list, so exactly one
    // record carries the mark.
    EXPECT_EQ(defaults, 1);
    const auto defaultRecord = std::find_if(records.begin(), records.end(),
                                            [](const auto& record) { return record.isDefault; });
    // The separate default query must agree with the marked record. The end check matters because
    // a failed count above does not stop the test.
    EXPECT_EQ(AudioSourceInventory::defaultInputDeviceID(PulseDeviceServer()),
              defaultRecord == records.end() ? std::nullopt : std::optional(defaultRecord->id));

    // Destroying the tone removes it from the server, and a fresh query must notice. A list cached
    // from the first query would still contain it.
    sine.reset();
    EXPECT_FALSE(
        recordNamed(AudioSourceInventory::availableInputSources(PulseDeviceServer()), sineName));
}

TEST(AudioSourceInventoryTest, AnUnreachableServerListsNothing) {
    // Set before either server object is created, since the PulseAudio client library takes its
    // server address from this variable. Failure to connect shows up as an empty list and no
    // default, not as an exception.
    const dantrel::test::ScopedEnvironmentVariable noServer("PULSE_SERVER",
                                                            "unix:/nonexistent/dantrel");
    EXPECT_TRUE(AudioSourceInventory::availableInputSources(PulseDeviceServer()).isEmpty());
    EXPECT_EQ(AudioSourceInventory::defaultInputDeviceID(PulseDeviceServer()), std::nullopt);
}

} // namespace
} // namespace velmora
