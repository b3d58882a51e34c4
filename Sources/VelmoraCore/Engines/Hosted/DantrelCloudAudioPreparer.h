#pragma once

#include "VelmoraCore/Engines/Hosted/HostedCloudAudioFormat.h"
#include "VelmoraCore/Engines/Hosted/HostedCloudUploadPlan.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <stdexcept>
#include <stop_token>

namespace velmora {

// Gets a recording ready for the hosted service as its upload plan says:
// passes a direct upload through untouched, or converts the first audio
// stream of any audio or video file into AAC (16 kHz, mono, 32 kbit/s) in an
// M4A file "dantrel_cloud_upload_<seconds since 1970>_<12 characters>.m4a" in
// the temporary folder. The conversion streams block by block on a worker
// thread of its own and looks at the stop token between blocks. Stateless.
class DantrelCloudAudioPreparer {
public:
    static inline const QString mimeType = QStringLiteral("audio/mp4");

    struct PreparedAudio {
        std::filesystem::path url;
        // url is a temporary file made here; the caller deletes it.
        bool wasConverted = false;
        QString mimeType;
        QString fileName;

        bool operator==(const PreparedAudio&) const = default;
    };

    // what() gives the user-facing description.
    class PreparationError : public std::runtime_error {
    public:
        enum class Case { rejected, conversionFailed, noAudioTrack, couldNotCreateOutputFormat };

        static PreparationError rejected(const QString& reason);
        static PreparationError conversionFailed(const QString& detail);
        static PreparationError noAudioTrack();
        static PreparationError couldNotCreateOutputFormat();

        Case errorCase() const noexcept { return case_; }
        const QString& detail() const noexcept { return detail_; }
        QString message() const;

        bool operator==(const PreparationError& other) const {
            return case_ == other.case_ && detail_ == other.detail_;
        }

    private:
        PreparationError(Case errorCase, QString detail);
        static QString describe(Case errorCase, const QString& detail);

        Case case_;
        QString detail_;
    };

    // A reject throws PreparationError::rejected with the plan's reason and
    // creates nothing. A conversion throws PreparationError, PlatformError
    // when the source cannot be opened as media, or CancellationError; a
    // partial output is deleted first. The source is never changed.
    static QCoro::Task<PreparedAudio> prepare(std::filesystem::path sourceURL,
                                              HostedCloudUploadPlan plan,
                                              std::stop_token stopToken = {});

    // directory/dantrel_cloud_upload_<whole seconds of now since 1970>_<the
    // first 12 characters of uniqueID once everything but A-Z, a-z, 0-9, "_"
    // and "-" is removed>.m4a
    static std::filesystem::path outputURL(const std::filesystem::path& directory,
                                           qint64 secondsSince1970, const QString& uniqueID);

private:
    static std::filesystem::path convert(const std::filesystem::path& sourceURL,
                                         HostedCloudAudioFormat targetFormat,
                                         const std::stop_token& stopToken);
    static void performConversion(const std::filesystem::path& sourceURL,
                                  const std::filesystem::path& outputURL,
                                  HostedCloudAudioFormat targetFormat,
                                  const std::stop_token& stopToken);
};

} // namespace velmora
