/*
 * Checks where the FFmpeg back end is looked for, that its module can be loaded and used, and what
 * is reported when it can't. The search list and the opening are tested apart: tests that open a
 * module pass their own candidates, in the build folder or a temporary one.
 */
#include "Kestrune/Shared/Audio/FFmpegAudioDecoder.h"
#include "Kestrune/Shared/Audio/FFmpegBackendLoader.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Modules/LoadableModuleError.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using test::EnvironmentOverride;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::filesystem::path builtModule =
    std::filesystem::path(DANTREL_BUILD_DIR) / "libkestrune_ffmpeg.so";

TEST(FFmpegBackendLoader, SearchesTheConfiguredModuleThenBesideAndBelowTheProgram) {
    // On Linux this link names the running test binary, so the expected paths follow wherever the
    // build puts it. Normalizing the installed path works on its text alone, without needing the
    // folder to exist.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path besideProgram = program.parent_path() / "libkestrune_ffmpeg.so";
    const std::filesystem::path installed =
        (program.parent_path() / "../lib/dantrel/libkestrune_ffmpeg.so").lexically_normal();
    {
        const EnvironmentOverride configured("KESTRUNE_FFMPEG_MODULE", "/opt/ffmpeg/module.so");
        EXPECT_THAT(ffmpegModuleSearchPaths(),
                    ElementsAre("/opt/ffmpeg/module.so", besideProgram, installed));
    }
    {
        // An empty value counts as no setting and adds no entry to the list.
        const EnvironmentOverride empty("KESTRUNE_FFMPEG_MODULE", "");
        EXPECT_THAT(ffmpegModuleSearchPaths(), ElementsAre(besideProgram, installed));
    }
}

TEST(FFmpegBackendLoader, TheSharedBackEndIsTheModuleBesideTheProgram) {
    const std::filesystem::path missing =
        test::temporaryTestFolder("missing") / "libkestrune_ffmpeg.so";
    // The first candidate doesn't exist and is passed over for the next. Both ways of asking must
    // give the same object, which the address comparison below shows.
    FFmpegBackend& backend = openFFmpegBackend({missing, builtModule});

    EXPECT_EQ(&backend, &sharedFFmpegBackend());
    // And it decodes: a file that is not media fails with FFmpeg's own
    // domain, code and text, carried across the module boundary.
    const std::filesystem::path folder = test::temporaryTestFolder("decoding");
    std::filesystem::create_directories(folder);
    const std::filesystem::path text = folder / "notes.m4a";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the decoder opens the file.
    std::ofstream(text) << "not a media file";
    try {
        FFmpegAudioDecoder decoder(text);
        ADD_FAILURE() << "opened";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), "FFmpeg");
        EXPECT_LT(error.code(), 0);
        EXPECT_THAT(error.description(), HasSubstr("Invalid data"));
    }
}

TEST(FFmpegBackendLoader, ReportsAModuleThatIsMissingOrNotTheBackEnd) {
    const std::filesystem::path folder = test::temporaryTestFolder("modules");
    struct Case {
        const char* description;
        std::vector<std::filesystem::path> candidates;
        std::vector<std::string> fragments;
    };
    // The two rows fail at different steps: in the first no file is found, in the second a library
    // is found but lacks the expected entry point. The second needs the torch module to be present
    // in the build folder.
    const Case cases[] = {
        {"no candidate exists",
         {folder / "a.so"},
         {"The FFmpeg back end (libkestrune_ffmpeg.so) is not installed",
          "\"" + (folder / "a.so").string() + "\""}},
        {"another module of the package",
         {std::filesystem::path(DANTREL_BUILD_DIR) / "libkestrune_torch.so"},
         {"has no entry point kestrune_ffmpeg_backend"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        try {
            openFFmpegBackend(c.candidates);
            ADD_FAILURE() << "opened";
        } catch (const LoadableModuleError& error) {
            for (const std::string& fragment : c.fragments) {
                EXPECT_THAT(error.what(), HasSubstr(fragment));
            }
        }
    }
}

} // namespace
} // namespace kestrune
