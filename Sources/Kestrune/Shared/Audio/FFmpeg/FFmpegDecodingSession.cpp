/*
 * Decodes the best audio stream of a media file to planar float samples, in blocks of whatever
 * size the caller asks for. The constructor opens the container and picks the stream,
 * startDecoding sets up the codec, and read then copies from the current frame, pulling new ones
 * as needed. Packets go from the demuxer to the decoder only when the decoder has no frame ready.
 * The current frame and the position in it survive between reads, so calls on one session must not
 * overlap.
 */
#include "FFmpegDecodingSession.h"

#include "FFmpegFailureSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kestrune::ffmpeg {

namespace {

constexpr const char* domain = "FFmpeg";

// The FFmpeg free functions take the address of a pointer and set it to null; here that is the
// deleter's own copy.
struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecContextFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Copies count samples from offset on of every channel of a decoded frame,
// converted to float, to the given arrays from outputOffset on. Channels the
// frame lacks are filled with silence; channels beyond the arrays dropped.
template <typename Sample, typename ToFloat>
void copyFrameSamples(const AVFrame& frame, bool planar, std::int64_t offset, std::int64_t count,
                      std::span<float* const> output, std::int64_t outputOffset, ToFloat toFloat) {
    const int frameChannels = frame.ch_layout.nb_channels;
    // Bounds the copy by both sides: a mono frame read into two arrays fills the first and leaves
    // the second to the silence below.
    const int copied = std::min(frameChannels, static_cast<int>(output.size()));
    if (planar) {
        for (int channel = 0; channel < copied; ++channel) {
            // extended_data rather than data, because data has only 8 entries and planar audio may
            // have more channels.
            const auto* source = reinterpret_cast<const Sample*>(frame.extended_data[channel]);
            float* destination = output[std::size_t(channel)] + outputOffset;
            if constexpr (std::is_same_v<Sample, float>) {
                std::copy_n(source + offset, count, destination);
            } else {
                for (std::int64_t index = 0; index < count; ++index) {
                    destination[index] = toFloat(source[offset + index]);
                }
            }
        }
    } else {
        // One pass over the interleaved frames, each sample read once.
        const auto* source =
            reinterpret_cast<const Sample*>(frame.extended_data[0]) + offset * frameChannels;
        // Offsets count frames, not single samples: in stereo, offset 10 starts at element 20, and
        // channel 1 of the third frame after it is element 25.
        for (std::int64_t index = 0; index < count; ++index) {
            const Sample* samples = source + index * frameChannels;
            for (int channel = 0; channel < copied; ++channel) {
                output[std::size_t(channel)][outputOffset + index] = toFloat(samples[channel]);
            }
        }
    }
    for (std::size_t channel = std::size_t(copied); channel < output.size(); ++channel) {
        std::fill_n(output[channel] + outputOffset, count, 0.0F);
    }
}

// Planar and interleaved variants of a format share one case, since the layout is passed on
// separately. Integer samples are divided by the magnitude of their most negative value, which
// maps them to -1 up to just below 1.
void copyFrame(const AVFrame& frame, std::int64_t offset, std::int64_t count,
               std::span<float* const> output, std::int64_t outputOffset) {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        // Unsigned 8-bit audio has its zero at 128: 0 becomes -1, 128 becomes 0 and 255 about
        // 0.992.
        return copyFrameSamples<uint8_t>(frame, planar, offset, count, output, outputOffset,
                                         [](uint8_t v) { return float(int(v) - 128) / 128.0F; });
    case AV_SAMPLE_FMT_S16:
        return copyFrameSamples<int16_t>(frame, planar, offset, count, output, outputOffset,
                                         [](int16_t v) { return float(v) / 32768.0F; });
    case AV_SAMPLE_FMT_S32:
        return copyFrameSamples<int32_t>(frame, planar, offset, count, output, outputOffset,
                                         [](int32_t v) { return float(v) / 2147483648.0F; });
    case AV_SAMPLE_FMT_S64:
        return copyFrameSamples<int64_t>(
            frame, planar, offset, count, output, outputOffset,
            [](int64_t v) { return float(double(v) / 9223372036854775808.0); });
    case AV_SAMPLE_FMT_FLT:
        return copyFrameSamples<float>(frame, planar, offset, count, output, outputOffset,
                                       [](float v) { return v; });
    case AV_SAMPLE_FMT_DBL:
        return copyFrameSamples<double>(frame, planar, offset, count, output, outputOffset,
                                        [](double v) { return float(v); });
    default:
        // Does not return, so a sample format without a case ends the read with an error instead
        // of leaving the output unwritten.
        fail(domain, AVERROR_PATCHWELCOME);
    }
}

} // namespace

// Members are destroyed in reverse order, so the frame, packet and codec go before the container
// they were fed from.
struct FFmpegDecodingSession::Impl {
    std::unique_ptr<AVFormatContext, FormatContextCloser> format;
    std::unique_ptr<AVCodecContext, CodecContextFreer> codec;
    std::unique_ptr<AVPacket, PacketFreer> packet;
    std::unique_ptr<AVFrame, FrameFreer> frame;
    // Points into the container above and is valid only as long as that is open. Null when the
    // file has no audio.
    const AVStream* audioStream = nullptr;
    bool hasVideo = false;
    // Frames of `frame` already handed out; it is drained when this reaches
    // its sample count.
    std::int64_t frameOffset = 0;
    // Two separate ends: the container may have no packets left while the decoder still holds
    // frames. Decoding is over only when the second flag is set.
    bool demuxerFinished = false;
    bool decoderFinished = false;

    // Makes the next decoded frame current; false at the end of the stream.
    bool decodeNextFrame();
    // Hands the next packet of the audio stream to the decoder, or the end
    // of the stream once the container has none left.
    void feedDecoder();
};

// A file without audio still opens successfully; callers learn of it from hasAudioStream, and
// startDecoding then fails.
FFmpegDecodingSession::FFmpegDecodingSession(const std::filesystem::path& path)
    : impl_(std::make_unique<Impl>()) {
    AVFormatContext* opened = nullptr;
    if (const int status = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
        status < 0) {
        fail(domain, status);
    }
    // Ownership is taken only now, because a failed open frees the context itself. From here on, a
    // throw closes the file.
    impl_->format.reset(opened);
    // Reads some packets ahead, since certain formats do not state their codec parameters or
    // duration in a header.
    if (const int status = avformat_find_stream_info(opened, nullptr); status < 0) {
        fail(domain, status);
    }
    // Negative when there is no audio stream; no index below then matches and the stream pointer
    // stays null.
    const int audioIndex = av_find_best_stream(opened, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    for (unsigned index = 0; index < opened->nb_streams; ++index) {
        AVStream* stream = opened->streams[index];
        // Cover art in a music file is stored as a video stream marked as an attached picture, and
        // does not count as video.
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            impl_->hasVideo = true;
        }
        if (int(index) == audioIndex) {
            impl_->audioStream = stream;
        } else {
            // Packets of other streams are never needed.
            stream->discard = AVDISCARD_ALL;
        }
    }
}

FFmpegDecodingSession::~FFmpegDecodingSession() = default;

bool FFmpegDecodingSession::hasAudioStream() const noexcept {
    return impl_->audioStream != nullptr;
}

bool FFmpegDecodingSession::hasVideoStream() const noexcept {
    return impl_->hasVideo;
}

double FFmpegDecodingSession::durationSeconds() const noexcept {
    const AVStream* stream = impl_->audioStream;
    // The stream's own duration is preferred and counted in its time base: 441000 ticks of 1/44100
    // are 10 seconds. The container's value, in microseconds, is the fallback, and NaN means
    // unknown.
    if (stream != nullptr && stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        return double(stream->duration) * av_q2d(stream->time_base);
    }
    if (impl_->format->duration != AV_NOPTS_VALUE) {
        return double(impl_->format->duration) / AV_TIME_BASE;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

int FFmpegDecodingSession::channelCount() const noexcept {
    // Taken from the container's parameters, so it is available before startDecoding; 0 without an
    // audio stream.
    return impl_->audioStream != nullptr ? impl_->audioStream->codecpar->ch_layout.nb_channels : 0;
}

int FFmpegDecodingSession::sampleRate() const noexcept {
    return impl_->audioStream != nullptr ? impl_->audioStream->codecpar->sample_rate : 0;
}

// Must succeed before the first read, which tests for the codec made here.
FFmpegStatus FFmpegDecodingSession::startDecoding() noexcept {
    return guarded(domain, [this] {
        if (impl_->audioStream == nullptr) {
            fail(domain, AVERROR_STREAM_NOT_FOUND);
        }
        const AVCodecParameters* parameters = impl_->audioStream->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        if (decoder == nullptr) {
            fail(domain, AVERROR_DECODER_NOT_FOUND);
        }
        impl_->codec.reset(avcodec_alloc_context3(decoder));
        impl_->packet.reset(av_packet_alloc());
        impl_->frame.reset(av_frame_alloc());
        // The three allocations are tested together; whatever did succeed is released by its
        // owner.
        if (!impl_->codec || !impl_->packet || !impl_->frame) {
            fail(domain, AVERROR(ENOMEM));
        }
        if (const int status = avcodec_parameters_to_context(impl_->codec.get(), parameters);
            status < 0) {
            fail(domain, status);
        }
        // Tells the decoder the unit of the packets' timestamps, which the copied parameters do
        // not contain.
        impl_->codec->pkt_timebase = impl_->audioStream->time_base;
        // Keeps decoding on the calling thread.
        impl_->codec->thread_count = 1;
        if (const int status = avcodec_open2(impl_->codec.get(), decoder, nullptr); status < 0) {
            fail(domain, status);
        }
    });
}

// Fills the arrays until the capacity is reached or the stream ends, so a successful call that
// returns fewer frames than asked for means the end.
FFmpegStatus FFmpegDecodingSession::read(std::span<float* const> channels,
                                         std::int64_t frameCapacity,
                                         std::int64_t& written) noexcept {
    // Set outside the guarded body and raised after each copy, so after a failure it still tells
    // how many frames are valid.
    written = 0;
    return guarded(domain, [&] {
        if (!impl_->codec) {
            fail(domain, AVERROR(EINVAL));
        }
        while (written < frameCapacity) {
            // Zero for a fresh or drained frame. With frames of 1024 and a capacity of 1500, the
            // first read takes 1024 and then 476, and the next one starts with the remaining 548.
            const std::int64_t available = impl_->frame->nb_samples - impl_->frameOffset;
            if (available > 0) {
                const std::int64_t count = std::min(available, frameCapacity - written);
                copyFrame(*impl_->frame, impl_->frameOffset, count, channels, written);
                impl_->frameOffset += count;
                written += count;
                continue;
            }
            if (!impl_->decodeNextFrame()) {
                break;
            }
        }
    });
}

// Asks the decoder first and feeds it only when it reports EAGAIN, then asks again, because one
// packet may yield several frames or none.
bool FFmpegDecodingSession::Impl::decodeNextFrame() {
    while (!decoderFinished) {
        av_frame_unref(frame.get());
        // Reset along with the frame: an old offset against an emptied frame would make the
        // available count negative.
        frameOffset = 0;
        const int status = avcodec_receive_frame(codec.get(), frame.get());
        if (status == 0) {
            return true;
        }
        if (status == AVERROR_EOF) {
            // Stays set, so later reads return no frames without calling the decoder again.
            decoderFinished = true;
        } else if (status == AVERROR(EAGAIN)) {
            feedDecoder();
        } else if (status == AVERROR(ENOMEM)) {
            fail(domain, status);
        }
        // Any other failure concerns the packet just decoded: it is dropped.
    }
    return false;
}

// Sends one packet of the audio stream, or the end signal. It runs only after the decoder has
// asked for input, so the decoder has room for the packet.
void FFmpegDecodingSession::Impl::feedDecoder() {
    while (!demuxerFinished) {
        const int status = av_read_frame(format.get(), packet.get());
        if (status == AVERROR_EOF) {
            demuxerFinished = true;
            break;
        }
        if (status < 0) {
            // Unlike a damaged packet, a read error of the container ends the read with a failure.
            fail(domain, status);
        }
        // The demuxer may still return packets of streams marked as discarded.
        if (packet->stream_index != audioStream->index) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(codec.get(), packet.get());
        // The decoder keeps its own reference to the data, so the packet can be released whether
        // or not the send succeeded.
        av_packet_unref(packet.get());
        // Other send errors are passed over: the packet is lost, and the caller's loop goes on
        // with the next one.
        if (sent == AVERROR(ENOMEM)) {
            fail(domain, sent);
        }
        return;
    }
    // Ask the decoder for what it still holds.
    if (const int status = avcodec_send_packet(codec.get(), nullptr);
        status < 0 && status != AVERROR_EOF) {
        // AVERROR_EOF is let through because it only says that the decoder was already told of the
        // end.
        fail(domain, status);
    }
}

} // namespace kestrune::ffmpeg
