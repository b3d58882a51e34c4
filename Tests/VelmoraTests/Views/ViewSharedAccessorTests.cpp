// Services are handed down by the composition root that builds them: no
// file under the views, the application state or the core reaches a service
// through a shared() accessor, and no view, application state or core file
// falls back on the process's own settings store, desktop, file operations
// or notice board (the core defines the settings store's and the file
// operations' own, and only their definitions may name them). Only the root
// (Sources/Velmora/App) asks for them that way.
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

// Whether the match at `position` of `code` defines the accessor
// (`ModeManager& ModeManager::shared() {`, `AppPreferences
// AppPreferences::shared() {`) rather than calling it: only a return type
// comes before it.
bool definesAccessor(const std::string& code, std::size_t position) {
    static const std::regex returnType(R"(^\s*(static\s+|const\s+)*[A-Za-z_][\w:<>\s&*]*[\s&*>]$)");
    static const std::regex keyword(R"(\b(return|co_return|co_await|co_yield|throw)\b)");
    const std::string before = code.substr(0, position);
    return std::regex_match(before, returnType) && !std::regex_search(before, keyword);
}

// A call of a shared() accessor (the first group), or its address handed on
// to be called later (the second).
const std::regex& sharedAccessor() {
    static const std::regex pattern(
        R"(\b([A-Z][A-Za-z0-9_]*::shared\s*\(\s*\))|[(,=\s](&\s*[A-Z][A-Za-z0-9_]*::shared\b))");
    return pattern;
}

// A call of one of the process's own instances the root hands down, or of a
// reading that goes through the process's settings store, or its address.
const std::regex& processInstance() {
    static const std::regex pattern(
        R"(\b((?:UserDefaultsStore|DesktopActions|DesktopEnvironment|FileOperations|)"
        R"(FloatingWindowHints)::standard\s*\(\s*\)|NotificationCenter::defaultCenter\s*\(\s*\)|)"
        R"(AppPreferences::hotkeyDisplay(?:String|Phrase)\s*\(\s*\)|)"
        R"(TextProcessingOptions::fromUserDefaults\s*\(\s*\)))"
        R"(|[(,=\s](&\s*NotificationCenter::defaultCenter\b)(?!\s*\())");
    return pattern;
}

// Every use of `pattern` in a header or source under `folder`, outside line
// comments and accessor definitions, named relative to `folder`.
std::vector<SharedCall> sharedCalls(const fs::path& folder,
                                    const std::regex& pattern = sharedAccessor()) {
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
                const bool isCall = (*match)[1].matched;
                if (isCall && definesAccessor(code, static_cast<std::size_t>(match->position(1)))) {
                    continue;
                }
                found.push_back(
                    {file.lexically_relative(folder), line, match->str(isCall ? 1 : 2)});
            }
        }
    }
    return found;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class SharedAccessorFreeFolder : public testing::TestWithParam<const char*> {};

TEST_P(SharedAccessorFreeFolder, ReachesNoSharedAccessor) {
    const fs::path folder = fs::path(DANTREL_SOURCE_DIR) / GetParam();
    ASSERT_TRUE(fs::is_directory(folder));
    const std::vector<SharedCall> calls = sharedCalls(folder);
    std::string report;
    for (const SharedCall& call : calls) {
        report += call.describe() + "\n";
    }
    EXPECT_TRUE(calls.empty()) << GetParam()
                               << " reaches shared accessors; have the composition root hand "
                                  "the service down instead:\n"
                               << report;
}

INSTANTIATE_TEST_SUITE_P(ViewSharedAccessors, SharedAccessorFreeFolder,
                         testing::Values("Sources/Velmora/Views", "Sources/Velmora/Models",
                                         "Sources/VelmoraCore"));

class ProcessInstanceFreeFolder : public testing::TestWithParam<const char*> {};

TEST_P(ProcessInstanceFreeFolder, FallsBackOnNoProcessInstance) {
    const fs::path folder = fs::path(DANTREL_SOURCE_DIR) / GetParam();
    ASSERT_TRUE(fs::is_directory(folder));
    const std::vector<SharedCall> calls = sharedCalls(folder, processInstance());
    std::string report;
    for (const SharedCall& call : calls) {
        report += call.describe() + "\n";
    }
    EXPECT_TRUE(calls.empty()) << GetParam()
                               << " falls back on the process's own instances; have the "
                                  "composition root hand them down instead:\n"
                               << report;
}

INSTANTIATE_TEST_SUITE_P(ViewSharedAccessors, ProcessInstanceFreeFolder,
                         testing::Values("Sources/Velmora/Views", "Sources/Velmora/Models",
                                         "Sources/VelmoraCore"));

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
                                 "call(PermissionsManager::shared (), Store::shared( ));\n"
                                 "ModeManager& ModeManager::shared() {\n"
                                 "AppPreferences AppPreferences::shared() {\n"
                                 "std::shared_ptr<Store> Store::shared() { return x; }\n"
                                 "static Clock& clock = Clock::shared();\n"
                                 "return Store::shared();\n"
                                 "orShared(given, &ModeManager::shared);\n"
                                 "lock(FileLock::Mode::shared);\n");
    write(root / "Notes.txt", "ModeManager::shared()\n");
    write(root / "Area/Fallback.cpp", "auto store = UserDefaultsStore::standard();\n"
                                      "// once DesktopActions::standard()\n"
                                      "post(&NotificationCenter::defaultCenter());\n"
                                      "hand(&NotificationCenter::defaultCenter);\n"
                                      "const auto& preset = VLAnimation::standard();\n"
                                      "UserDefaultsStore::standardFilePath();\n"
                                      "label(AppPreferences::hotkeyDisplayString());\n"
                                      "label(AppPreferences::hotkeyDisplayString(*store));\n");

    std::vector<std::string> described;
    for (const SharedCall& call : sharedCalls(root)) {
        described.push_back(call.describe());
    }
    const std::vector<std::string> expected = {
        "Area/Dirty.h:1: ContinuousClock::shared()",
        "Area/Dirty.h:2: ModeManager::shared()",
        "Area/Dirty.h:3: PermissionsManager::shared ()",
        "Area/Dirty.h:3: Store::shared( )",
        "Area/Dirty.h:7: Clock::shared()",
        "Area/Dirty.h:8: Store::shared()",
        "Area/Dirty.h:9: &ModeManager::shared",
    };
    EXPECT_EQ(described, expected);

    std::vector<std::string> fallbacks;
    for (const SharedCall& call : sharedCalls(root, processInstance())) {
        fallbacks.push_back(call.describe());
    }
    const std::vector<std::string> expectedFallbacks = {
        "Area/Clean.cpp:3: UserDefaultsStore::standard()",
        "Area/Fallback.cpp:1: UserDefaultsStore::standard()",
        "Area/Fallback.cpp:3: NotificationCenter::defaultCenter()",
        "Area/Fallback.cpp:4: &NotificationCenter::defaultCenter",
        "Area/Fallback.cpp:7: AppPreferences::hotkeyDisplayString()",
    };
    EXPECT_EQ(fallbacks, expectedFallbacks);
    fs::remove_all(root);
}

} // namespace viewSharedAccessorTests
} // namespace velmora
