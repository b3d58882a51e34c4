#pragma once

namespace velmora {

// The formats the hosted service takes a converted upload in.
enum class HostedCloudAudioFormat {
    // AAC-LC at 32 kbit/s, 16,000 Hz, one channel, in an M4A file.
    aac16kMono,
};

} // namespace velmora
