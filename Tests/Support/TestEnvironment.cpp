/*
 * Gives the test process a folder of its own and points the XDG variables and TMPDIR into it,
 * remembering the folder in one static path that root() hands out until the destructor clears it.
 */
#include "TestEnvironment.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace dantrel::test {
namespace {

std::filesystem::path& currentRoot() {
    static std::filesystem::path root;
    return root;
}

std::filesystem::path makeUniqueFolder() {
    const char* base = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp; mkdtemp then overwrites the six X's in
    // place.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dantrel-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    return pattern;
}

void redirect(const char* variable, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    setenv(variable, folder.c_str(), 1);
}

} // namespace

TestEnvironment::TestEnvironment() : root_(makeUniqueFolder()) {
    redirect("XDG_DATA_HOME", root_ / "data");
    redirect("XDG_CONFIG_HOME", root_ / "config");
    redirect("XDG_CACHE_HOME", root_ / "cache");
    // Redirected only after makeUniqueFolder() has read the caller's TMPDIR.
    redirect("TMPDIR", root_ / "tmp");
    currentRoot() = root_;
}

TestEnvironment::~TestEnvironment() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    currentRoot().clear();
}

const std::filesystem::path& TestEnvironment::root() {
    return currentRoot();
}

} // namespace dantrel::test
