// The views are handed their services by the one who builds them: no file
// under Sources/Velmora/Views reaches a service through a shared()
// accessor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace velmora {
namespace viewSharedAccessorTests {

namespace fs = std::filesystem;

struct SharedCall {
    fs::path file;
    int line = 0;
    std::string call;

    std::string describe() const {
        return file.generic_string() + ":" + std::to_string(line) + ": " + call;
    }
};

// Every call of a class's shared() accessor in a header or source under
// `folder`, outside line comments, named relative to `folder`.
std::vector<SharedCall> sharedCalls(const fs::path& folder) {
    static const std::regex pattern(R"(\b[A-Z][A-Za-z0-9_]*::shared\s*\(\s*\))");
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path& file = entry.path();
        if (entry.is_regular_file() && (file.extension() == ".h" || file.extension() == ".cpp")) {
            files.push_back(file);
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<SharedCall> found;
    for (const fs::path& file : files) {
        std::ifstream stream(file);
        std::string text;
        int line = 0;
        while (std::getline(stream, text)) {
            ++line;
            const std::string code = text.substr(0, text.find("//"));
            for (auto match = std::sregex_iterator(code.begin(), code.end(), pattern);
                 match != std::sregex_iterator(); ++match) {
                found.push_back({file.lexically_relative(folder), line, match->str()});
            }
        }
    }
    return found;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(ViewSharedAccessors, NoViewReachesASharedAccessor) {
    const fs::path views = fs::path(DANTREL_SOURCE_DIR) / "Sources" / "Velmora" / "Views";
    ASSERT_TRUE(fs::is_directory(views));
    const std::vector<SharedCall> calls = sharedCalls(views);
    std::string report;
    for (const SharedCall& call : calls) {
        report += call.describe() + "\n";
    }
    EXPECT_TRUE(calls.empty()) << "Views reach shared accessors; have the composition root hand "
                                  "the service down instead:\n"
                               << report;
}

TEST(ViewSharedAccessors, FindsEveryCallOutsideComments) {
    const fs::path root =
        fs::temp_directory_path() / ("dantrel-view-shared-" + std::to_string(::getpid()));
    fs::remove_all(root);
    write(root / "Area/Clean.cpp", "// Once ModeManager::shared(); now handed in.\n"
                                   "void f(ModeManager& modes) { modes.shared(); }\n"
                                   "auto store = UserDefaultsStore::standard();\n"
                                   "auto pointer = holder->shared();\n");
    write(root / "Area/Dirty.h", "Widget(ContinuousClock& clock = ContinuousClock::shared());\n"
                                 "auto& a = velmora::ModeManager::shared(); // a comment\n"
                                 "call(PermissionsManager::shared (), Store::shared( ));\n");
    write(root / "Notes.txt", "ModeManager::shared()\n");

    std::vector<std::string> described;
    for (const SharedCall& call : sharedCalls(root)) {
        described.push_back(call.describe());
    }
    const std::vector<std::string> expected = {
        "Area/Dirty.h:1: ContinuousClock::shared()",
        "Area/Dirty.h:2: ModeManager::shared()",
        "Area/Dirty.h:3: PermissionsManager::shared ()",
        "Area/Dirty.h:3: Store::shared( )",
    };
    EXPECT_EQ(described, expected);
    fs::remove_all(root);
}

} // namespace viewSharedAccessorTests
} // namespace velmora
