// The views reach the desktop, the keyboard and the sound server only
// through the services they are handed: no file under Sources/Velmora/Views
// includes a Platform header (VelmoraCore's Linux layers or the program's
// own) or a system header of X11, XCB, PulseAudio or libsecret, directly or
// through another header of the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace viewPlatformIncludeTests {

namespace fs = std::filesystem;

struct Include {
    int line = 0;
    // As written, with its quotes or angle brackets.
    std::string written;
    // The file it names, when it is one of the sources.
    std::optional<fs::path> resolved;
};

struct Violation {
    fs::path file;
    int line = 0;
    std::string include;
    // The program's header that brings the platform header in, when the
    // view's own include is not the platform header itself.
    std::optional<fs::path> via;

    std::string describe() const {
        std::string text =
            file.generic_string() + ":" + std::to_string(line) + ": #include " + include;
        if (via) {
            text += " (via " + via->generic_string() + ")";
        }
        return text;
    }
};

class IncludeScanner {
public:
    explicit IncludeScanner(fs::path sourcesRoot)
        : root_(fs::weakly_canonical(std::move(sourcesRoot))) {}

    // Every include of a platform header by a header or source under
    // `folder`, directly or through the program's own headers.
    std::vector<Violation> platformIncludes(const fs::path& folder) const {
        std::vector<Violation> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            const fs::path& file = entry.path();
            if (!entry.is_regular_file() ||
                (file.extension() != ".h" && file.extension() != ".cpp")) {
                continue;
            }
            for (const Include& include : includes(file)) {
                if (isPlatform(include)) {
                    found.push_back({relative(file), include.line, include.written, {}});
                } else if (const std::optional<fs::path> through = platformThrough(include)) {
                    found.push_back({relative(file), include.line, include.written, through});
                }
            }
        }
        return found;
    }

private:
    static bool isPlatformSystemHeader(const std::string& written) {
        for (const char* prefix : {"<X11/", "<xcb/", "<pulse/", "<libsecret/"}) {
            if (written.starts_with(prefix)) {
                return true;
            }
        }
        return false;
    }

    bool isPlatform(const Include& include) const {
        if (include.written.starts_with("<")) {
            return isPlatformSystemHeader(include.written);
        }
        if (!include.resolved) {
            // Not found: judged by its spelling.
            const fs::path spelled(include.written.substr(1, include.written.size() - 2));
            return ("/" + spelled.lexically_normal().generic_string()).find("/Platform/") !=
                   std::string::npos;
        }
        for (const fs::path& part : relative(*include.resolved)) {
            if (part == "Platform") {
                return true;
            }
        }
        return false;
    }

    bool isProgramHeader(const fs::path& file) const {
        const fs::path inside = relative(file);
        return !inside.empty() && *inside.begin() == "Velmora";
    }

    // The program's header, reached from `include`, that includes a
    // platform header; the walk follows the program's own headers only.
    std::optional<fs::path> platformThrough(const Include& include) const {
        if (!include.resolved || !isProgramHeader(*include.resolved)) {
            return std::nullopt;
        }
        std::set<fs::path> seen{*include.resolved};
        std::vector<fs::path> pending{*include.resolved};
        while (!pending.empty()) {
            const fs::path header = pending.back();
            pending.pop_back();
            for (const Include& inner : includes(header)) {
                if (isPlatform(inner)) {
                    return relative(header);
                }
                if (inner.resolved && isProgramHeader(*inner.resolved) &&
                    seen.insert(*inner.resolved).second) {
                    pending.push_back(*inner.resolved);
                }
            }
        }
        return std::nullopt;
    }

    // The includes of `file`, looked up beside it and then from the sources
    // root, as the build does.
    std::vector<Include> includes(const fs::path& file) const {
        static const std::regex pattern(R"(^\s*#\s*include\s*([<"][^>"]+[>"]))");
        std::vector<Include> found;
        std::ifstream stream(file);
        std::string text;
        int line = 0;
        while (std::getline(stream, text)) {
            ++line;
            std::smatch match;
            if (!std::regex_search(text, match, pattern)) {
                continue;
            }
            Include include{line, match[1].str(), std::nullopt};
            if (include.written.starts_with("\"")) {
                const std::string target = include.written.substr(1, include.written.size() - 2);
                for (const fs::path& base : {file.parent_path(), root_}) {
                    std::error_code error;
                    const fs::path candidate = fs::weakly_canonical(base / target, error);
                    if (!error && fs::is_regular_file(candidate)) {
                        include.resolved = candidate;
                        break;
                    }
                }
            }
            found.push_back(std::move(include));
        }
        return found;
    }

    fs::path relative(const fs::path& file) const {
        return fs::weakly_canonical(file).lexically_relative(root_);
    }

    const fs::path root_;
};

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(ViewPlatformIncludes, NoViewIncludesAPlatformHeader) {
    const fs::path sources = fs::path(DANTREL_SOURCE_DIR) / "Sources";
    ASSERT_TRUE(fs::is_directory(sources / "Velmora" / "Views"));
    const std::vector<Violation> violations =
        IncludeScanner(sources).platformIncludes(sources / "Velmora" / "Views");
    std::string report;
    for (const Violation& violation : violations) {
        report += violation.describe() + "\n";
    }
    EXPECT_TRUE(violations.empty())
        << "Views include Platform headers; hand them a service instead:\n"
        << report;
}

TEST(ViewPlatformIncludes, FindsEveryWayOfNamingAPlatformHeader) {
    const fs::path root =
        fs::temp_directory_path() / ("dantrel-view-includes-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path sources = root / "Sources";
    write(sources / "VelmoraCore/Platform/X11/Hints.h", "#pragma once\n");
    write(sources / "VelmoraCore/Library/Store.h",
          "#pragma once\n#include \"VelmoraCore/Platform/X11/Hints.h\"\n");
    write(sources / "Velmora/Platform/Monitors.h", "#pragma once\n");
    write(sources / "Velmora/Services/Desktop/Actions.h", "#pragma once\n");
    write(sources / "Velmora/Services/Desktop/X11Actions.h",
          "#pragma once\n#include \"Actions.h\"\n#include \"Velmora/Services/Desktop/Inner.h\"\n");
    write(sources / "Velmora/Services/Desktop/Inner.h",
          "#pragma once\n#include <pulse/pulseaudio.h>\n");
    write(sources / "Velmora/Views/Area/Clean.cpp",
          "#include \"Velmora/Services/Desktop/Actions.h\"\n#include <QWidget>\n"
          "#include \"VelmoraCore/Library/Store.h\"\n"
          "// #include \"VelmoraCore/Platform/X11/Hints.h\" is only a comment\n");
    write(sources / "Velmora/Views/Area/Dirty.cpp",
          "#include \"Velmora/Services/Desktop/Actions.h\"\n"
          "#include \"VelmoraCore/Platform/X11/Hints.h\"\n"
          "  #  include \"../../Platform/Monitors.h\"\n"
          "#include <X11/Xlib.h>\n"
          "#include \"VelmoraCore/Platform/Gone.h\"\n"
          "#include \"Velmora/Services/Desktop/X11Actions.h\"\n");

    const std::vector<Violation> found =
        IncludeScanner(sources).platformIncludes(sources / "Velmora/Views");
    std::vector<std::string> described;
    for (const Violation& violation : found) {
        described.push_back(violation.describe());
    }
    // A core header's own includes are that library's business.
    const std::vector<std::string> expected = {
        "Velmora/Views/Area/Dirty.cpp:2: #include \"VelmoraCore/Platform/X11/Hints.h\"",
        "Velmora/Views/Area/Dirty.cpp:3: #include \"../../Platform/Monitors.h\"",
        "Velmora/Views/Area/Dirty.cpp:4: #include <X11/Xlib.h>",
        "Velmora/Views/Area/Dirty.cpp:5: #include \"VelmoraCore/Platform/Gone.h\"",
        "Velmora/Views/Area/Dirty.cpp:6: #include \"Velmora/Services/Desktop/X11Actions.h\" "
        "(via Velmora/Services/Desktop/Inner.h)",
    };
    EXPECT_EQ(described, expected);
    fs::remove_all(root);
}

} // namespace viewPlatformIncludeTests
} // namespace velmora
