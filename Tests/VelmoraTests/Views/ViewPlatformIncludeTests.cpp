// The views reach the desktop, the keyboard and the sound server only
// through the services they are handed: no file under Sources/Velmora/Views
// includes a Platform header (VelmoraCore's Linux layers or the program's
// own), nor a system header of X11, XCB, PulseAudio or libsecret.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace velmora {
namespace viewPlatformIncludeTests {

namespace fs = std::filesystem;

struct Violation {
    fs::path file;
    int line = 0;
    std::string include;

    std::string describe() const {
        return file.generic_string() + ":" + std::to_string(line) + ": #include " + include;
    }
};

// Whether a quoted include, looked up beside the including file and then
// from the sources root as the build does, names a file in a Platform
// folder of the sources.
bool namesPlatformHeader(const fs::path& sourcesRoot, const fs::path& includingFile,
                         const std::string& target) {
    for (const fs::path& base : {includingFile.parent_path(), sourcesRoot}) {
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(base / target, error);
        if (error || !fs::exists(resolved)) {
            continue;
        }
        const fs::path relative = resolved.lexically_relative(fs::weakly_canonical(sourcesRoot));
        for (const fs::path& part : relative) {
            if (part == "Platform") {
                return true;
            }
        }
        return false;
    }
    // Not found: judged by its spelling.
    const std::string spelled = "/" + fs::path(target).lexically_normal().generic_string();
    return spelled.find("/Platform/") != std::string::npos;
}

bool namesPlatformSystemHeader(const std::string& target) {
    static const std::vector<std::string> prefixes = {"X11/", "xcb/", "pulse/", "libsecret/"};
    for (const std::string& prefix : prefixes) {
        if (target.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

// Every include of a platform header in the headers and sources under
// `folder`.
std::vector<Violation> platformIncludes(const fs::path& sourcesRoot, const fs::path& folder) {
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Violation> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path& file = entry.path();
        if (!entry.is_regular_file() || (file.extension() != ".h" && file.extension() != ".cpp")) {
            continue;
        }
        std::ifstream stream(file);
        std::string text;
        int line = 0;
        while (std::getline(stream, text)) {
            ++line;
            std::smatch match;
            if (!std::regex_search(text, match, include)) {
                continue;
            }
            const std::string target = match[2].str();
            const bool quoted = match[1].str() == "\"";
            if ((quoted && namesPlatformHeader(sourcesRoot, file, target)) ||
                (!quoted && namesPlatformSystemHeader(target))) {
                found.push_back({file.lexically_relative(sourcesRoot), line,
                                 match[1].str() + target + (quoted ? "\"" : ">")});
            }
        }
    }
    return found;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(ViewPlatformIncludes, NoViewIncludesAPlatformHeader) {
    const fs::path sources = fs::path(DANTREL_SOURCE_DIR) / "Sources";
    ASSERT_TRUE(fs::is_directory(sources / "Velmora" / "Views"));
    const std::vector<Violation> violations =
        platformIncludes(sources, sources / "Velmora" / "Views");
    std::string report;
    for (const Violation& violation : violations) {
        report += violation.describe() + "\n";
    }
    EXPECT_TRUE(violations.empty()) << "Views include Platform headers; hand them a service "
                                       "instead:\n"
                                    << report;
}

TEST(ViewPlatformIncludes, FindsEveryWayOfNamingAPlatformHeader) {
    const fs::path root =
        fs::temp_directory_path() / ("dantrel-view-includes-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path sources = root / "Sources";
    write(sources / "VelmoraCore/Platform/X11/Hints.h", "#pragma once\n");
    write(sources / "Velmora/Platform/Monitors.h", "#pragma once\n");
    write(sources / "Velmora/Services/Desktop/Actions.h", "#pragma once\n");
    write(sources / "Velmora/Views/Area/Clean.cpp",
          "#include \"Velmora/Services/Desktop/Actions.h\"\n#include <QWidget>\n"
          "// #include \"VelmoraCore/Platform/X11/Hints.h\" is only a comment\n");
    write(sources / "Velmora/Views/Area/Dirty.cpp",
          "#include \"Velmora/Services/Desktop/Actions.h\"\n"
          "#include \"VelmoraCore/Platform/X11/Hints.h\"\n"
          "  #  include \"../../Platform/Monitors.h\"\n"
          "#include <X11/Xlib.h>\n"
          "#include \"VelmoraCore/Platform/Gone.h\"\n");

    const std::vector<Violation> found = platformIncludes(sources, sources / "Velmora/Views");
    std::vector<std::string> described;
    for (const Violation& violation : found) {
        described.push_back(violation.describe());
    }
    const std::vector<std::string> expected = {
        "Velmora/Views/Area/Dirty.cpp:2: #include \"VelmoraCore/Platform/X11/Hints.h\"",
        "Velmora/Views/Area/Dirty.cpp:3: #include \"../../Platform/Monitors.h\"",
        "Velmora/Views/Area/Dirty.cpp:4: #include <X11/Xlib.h>",
        "Velmora/Views/Area/Dirty.cpp:5: #include \"VelmoraCore/Platform/Gone.h\"",
    };
    EXPECT_EQ(described, expected);
    fs::remove_all(root);
}

} // namespace viewPlatformIncludeTests
} // namespace velmora
