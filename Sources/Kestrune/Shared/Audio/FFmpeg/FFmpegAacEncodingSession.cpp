/*
 * Encodes planar float audio to AAC in an MP4-family file. Samples pass through the resampler into
 * a FIFO, leave it in frames of the size the encoder wants, and the resulting packets go to the
 * muxer. The constructor sets up this chain and writes the header, append pushes audio through it,
 * and finish drains each stage in turn and writes the trailer. All stages share the one State
 * object, which holds no lock, so calls on a session must not overlap.
 */
#include "FFmpegAacEncodingSession.h"

#include "FFmpegFailureSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <limits>
#include <vector>

namespace kestrune::ffmpeg {
namespace {

constexpr const char* domain = "FFmpeg";

[[noreturn]] void fail(int code) {
    ffmpeg::fail(domain, code);
}

// Passes a non-negative result through, so that calls returning a count can be checked and used in
// one expression.
int check(int result) {
    if (result < 0) {
        fail(result);
    }
    return result;
}

// Defaults to the out-of-memory code because most callers wrap an allocation that reports failure
// only by a null pointer.
template <typename Pointer>
Pointer* require(Pointer* pointer, int code = AVERROR(ENOMEM)) {
    if (!pointer) {
        fail(code);
    }
    return pointer;
}

} // namespace

// Owns the FFmpeg objects through raw pointers that start as null, so the destructor also cleans
// up after a constructor that threw halfway. The stream is the exception: it belongs to the
// container and is freed with it.
struct FFmpegAacEncodingSession::State {
    AVFormatContext* container = nullptr;
    AVCodecContext* encoder = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVStream* stream = nullptr;
    int inputChannelCount = 0;
    // Timestamp of the next frame, counted in output samples per channel.
    int64_t nextPts = 0;
    bool headerWritten = false;
    bool finished = false;
    std::vector<float> converted;

    ~State() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        if (fifo) {
            av_audio_fifo_free(fifo);
        }
        swr_free(&resampler);
        avcodec_free_context(&encoder);
        if (container) {
            // Still open only when finish did not get as far as closing it, since avio_closep sets
            // the pointer to null.
            if (container->pb) {
                avio_closep(&container->pb);
            }
            avformat_free_context(container);
        }
    }

    // Needs the container, whose format flags are read below. Opening the encoder fixes
    // frame_size, on which the FIFO and the framing depend.
    void openEncoder(const FFmpegAacFormat& output) {
        const AVCodec* const codec =
            require(avcodec_find_encoder(AV_CODEC_ID_AAC), AVERROR_ENCODER_NOT_FOUND);
        encoder = require(avcodec_alloc_context3(codec));
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->sample_rate = output.sampleRate;
        av_channel_layout_default(&encoder->ch_layout, output.channelCount);
        encoder->bit_rate = output.bitRate;
        encoder->profile = FF_PROFILE_AAC_LOW;
        // One tick is one output sample, so timestamps can simply count samples.
        encoder->time_base = AVRational{1, output.sampleRate};
        // Such a container keeps the codec configuration in its own header rather than in the
        // packets. The encoder must know this before it is opened.
        if (container->oformat->flags & AVFMT_GLOBALHEADER) {
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        check(avcodec_open2(encoder, codec, nullptr));
    }

    void openContainer(const std::filesystem::path& path) {
        // The muxer is chosen by name, so the path's extension has no influence. Nothing is
        // created on disk yet.
        check(avformat_alloc_output_context2(&container, nullptr, "ipod", path.c_str()));
        require(container);
    }

    // Comes after the encoder is opened, because the stream's parameters are copied from it, and
    // the header is written from those parameters.
    void addStream(const std::filesystem::path& path) {
        stream = require(avformat_new_stream(container, nullptr));
        check(avcodec_parameters_from_context(stream->codecpar, encoder));
        stream->time_base = encoder->time_base;
        check(avio_open(&container->pb, path.c_str(), AVIO_FLAG_WRITE));
        check(avformat_write_header(container, nullptr));
        headerWritten = true;
    }

    void openResampler(int channelCount, int sampleRate) {
        if (channelCount < 1 || sampleRate < 1) {
            fail(AVERROR(EINVAL));
        }
        inputChannelCount = channelCount;
        AVChannelLayout inputLayout{};
        av_channel_layout_default(&inputLayout, channelCount);
        // Input and output are both planar float, so only the channel layout and the rate can
        // change here.
        const int result = swr_alloc_set_opts2(&resampler, &encoder->ch_layout, AV_SAMPLE_FMT_FLTP,
                                               encoder->sample_rate, &inputLayout,
                                               AV_SAMPLE_FMT_FLTP, sampleRate, 0, nullptr);
        // Released before the result is checked, so that a failure does not leak the layout.
        av_channel_layout_uninit(&inputLayout);
        check(result);
        check(swr_init(resampler));
        // The size is only a starting one: the FIFO grows when a write needs more room.
        fifo = require(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, encoder->ch_layout.nb_channels,
                                           encoder->frame_size));
        frame = require(av_frame_alloc());
        packet = require(av_packet_alloc());
    }

    // Resamples the frames (none: what the resampler still holds) into the
    // queue of samples waiting for the encoder.
    void resample(const float* const* channels, int frameCount) {
        // An upper bound that includes samples the resampler still holds from earlier calls, so
        // the conversion below never lacks room.
        const int capacity = check(swr_get_out_samples(resampler, frameCount));
        const int outputChannels = encoder->ch_layout.nb_channels;
        converted.resize(static_cast<std::size_t>(capacity) * outputChannels);
        std::vector<uint8_t*> planes(static_cast<std::size_t>(outputChannels));
        for (int channel = 0; channel < outputChannels; ++channel) {
            // The planes lie one after another in a single buffer, each as long as the capacity:
            // with 2 channels and a capacity of 1100, the second starts at float 1100.
            planes[channel] = reinterpret_cast<uint8_t*>(converted.data() +
                                                         static_cast<std::size_t>(channel) *
                                                             static_cast<std::size_t>(capacity));
        }
        const auto** input =
            const_cast<const uint8_t**>(reinterpret_cast<const uint8_t* const*>(channels));
        const int produced =
            check(swr_convert(resampler, planes.data(), capacity, input, frameCount));
        if (produced > 0) {
            check(av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes.data()), produced));
        }
    }

    // Encodes whole encoder frames from the queue; with flush, the rest too.
    void encodeQueued(bool flush) {
        // With a frame size of 1024, 2500 queued samples give two frames and leave 452 for the
        // next call, or for a short last frame when flushing. Only the final frame may be short,
        // so flush is set just once, at the end.
        while (av_audio_fifo_size(fifo) >= encoder->frame_size ||
               (flush && av_audio_fifo_size(fifo) > 0)) {
            const int count = std::min(av_audio_fifo_size(fifo), encoder->frame_size);
            // Drops the previous buffer and resets every field, which is why format, rate and
            // layout are set again each time. The encoder may still hold a reference to the old
            // buffer, so a new one is allocated below.
            av_frame_unref(frame);
            frame->nb_samples = count;
            frame->format = encoder->sample_fmt;
            frame->sample_rate = encoder->sample_rate;
            check(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout));
            check(av_frame_get_buffer(frame, 0));
            check(av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), count));
            frame->pts = nextPts;
            nextPts += count;
            check(avcodec_send_frame(encoder, frame));
            writePackets();
        }
    }

    // Empties the encoder after each frame sent, so the next send is not refused for lack of room.
    void writePackets() {
        for (;;) {
            const int result = avcodec_receive_packet(encoder, packet);
            // EAGAIN means the encoder wants more input, AVERROR_EOF that it has been flushed
            // completely. Neither is a failure.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return;
            }
            check(result);
            // The muxer may have replaced the stream's time base while writing the header, so the
            // encoder's ticks are converted to whatever it chose.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, ready for the next
            // receive.
            check(av_interleaved_write_frame(container, packet));
        }
    }
};

FFmpegAacEncodingSession::FFmpegAacEncodingSession(const std::filesystem::path& path,
                                                   const FFmpegAacFormat& output,
                                                   int inputChannelCount, int inputSampleRate)
    : state_(std::make_unique<State>()) {
    // The order matters: the encoder reads the container's flags, the resampler reads the opened
    // encoder's layout, rate and frame size, and the stream copies the encoder's parameters.
    // Opening the file last means that unusable settings fail before anything is created on disk.
    state_->openContainer(path);
    state_->openEncoder(output);
    state_->openResampler(inputChannelCount, inputSampleRate);
    state_->addStream(path);
}

FFmpegAacEncodingSession::~FFmpegAacEncodingSession() = default;

FFmpegStatus FFmpegAacEncodingSession::append(std::span<const float* const> channels,
                                              std::int64_t frameCount) noexcept {
    return guarded(domain, [&] {
        if (state_->finished || static_cast<int>(channels.size()) != state_->inputChannelCount ||
            frameCount < 0) {
            fail(AVERROR(EINVAL));
        }
        // FFmpeg counts frames in int, so longer input is split. The quarter leaves headroom for
        // an output count above the input count when the rate is raised.
        constexpr std::int64_t largestStep = std::numeric_limits<int>::max() / 4;
        for (std::int64_t start = 0; start < frameCount; start += largestStep) {
            const int count = static_cast<int>(std::min(largestStep, frameCount - start));
            std::vector<const float*> step(channels.begin(), channels.end());
            // Advances copies of the channel pointers; the caller's array stays unchanged.
            for (const float*& channel : step) {
                channel += start;
            }
            state_->resample(step.data(), count);
            state_->encodeQueued(false);
        }
    });
}

FFmpegStatus FFmpegAacEncodingSession::finish() noexcept {
    return guarded(domain, [&] {
        // After a successful finish, another call does nothing and reports success, while append
        // is refused.
        if (state_->finished) {
            return;
        }
        // Drains from the front of the chain to its end: the resampler's remainder, the partial
        // frame in the FIFO, then, after the null frame, the packets the encoder held back.
        // Skipping a stage would cut off the end of the audio.
        state_->resample(nullptr, 0);
        state_->encodeQueued(true);
        check(avcodec_send_frame(state_->encoder, nullptr));
        state_->writePackets();
        // Must follow the last packet, because the trailer completes the sample index without
        // which the file cannot be played.
        check(av_write_trailer(state_->container));
        check(avio_closep(&state_->container->pb));
        state_->finished = true;
    });
}

} // namespace kestrune::ffmpeg
