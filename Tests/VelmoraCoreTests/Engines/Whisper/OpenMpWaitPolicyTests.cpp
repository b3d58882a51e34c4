#include "Support/FileDescriptorCapture.h"
#include "VelmoraCore/Engines/Whisper/OpenMpWaitPolicy.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velmora {
namespace openMpWaitPolicyTests {

// This process's arguments, as the kernel started it.
std::vector<std::string> commandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const std::string::size_type end = text.find('\0', start);
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

// How long the OpenMP runtime of this process spins before it sleeps, as
// the runtime itself reports it.
std::string runtimeSpinCount() {
    dantrel::test::FileDescriptorCapture standardError(STDERR_FILENO);
    omp_display_env(1);
    const std::string text = standardError.takeText();
    const std::string label = "GOMP_SPINCOUNT = '";
    const std::string::size_type start = text.find(label);
    if (start == std::string::npos) {
        return {};
    }
    const std::string::size_type valueStart = start + label.size();
    return text.substr(valueStart, text.find('\'', valueStart) - valueStart);
}

// Runs in every suite run (where the test environment names the passive
// policy) and once more by ctest without a policy and with the active one
// (see Tests/CMakeLists.txt): without one, the call starts this process
// again, and the test then runs in the restarted process.
TEST(OpenMpWaitPolicyProcessTests, TheRuntimeSleepsUnlessTheUserChoseOtherwise) {
    const char* chosen = std::getenv("OMP_WAIT_POLICY");
    const std::string expected =
        chosen != nullptr && std::string(chosen) == "active" ? "30000000000" : "0";
    std::vector<std::string> arguments = commandLine();
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    OpenMpWaitPolicy::applyBeforeStart(argv.data());

    EXPECT_TRUE(OpenMpWaitPolicy::isChosen());
    EXPECT_EQ(runtimeSpinCount(), expected);
}

} // namespace openMpWaitPolicyTests
} // namespace velmora
