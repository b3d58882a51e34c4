#pragma once

#include <string>
#include <variant>

namespace kestrune {

// What a model load is doing while it reports progress.
struct DownloadPhase {
    // Files of a repository are being fetched.
    struct Downloading {
        int completedFiles = 0;
        int totalFiles = 0;
        friend bool operator==(const Downloading&, const Downloading&) = default;
    };
    // A model is being compiled and loaded.
    struct Compiling {
        std::string modelName;
        friend bool operator==(const Compiling&, const Compiling&) = default;
    };
    // The repository's file list is being fetched.
    struct Listing {
        friend bool operator==(const Listing&, const Listing&) = default;
    };

    std::variant<Downloading, Compiling, Listing> value;

    static DownloadPhase downloading(int completedFiles, int totalFiles) {
        return {Downloading{completedFiles, totalFiles}};
    }
    static DownloadPhase compiling(std::string modelName) {
        return {Compiling{std::move(modelName)}};
    }
    static DownloadPhase listing() { return {Listing{}}; }

    friend bool operator==(const DownloadPhase&, const DownloadPhase&) = default;
};

} // namespace kestrune
