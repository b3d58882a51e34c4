#include "Support/FileDescriptorCapture.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace velmora {
namespace openMpWaitPolicyTests {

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
// policy) and once more by ctest without a policy, with the active one and
// with a spin count of the user's own (see Tests/CMakeLists.txt): the
// library loaded before the runtime chose the policy as this process loaded,
// and left it in the environment for the programs this one starts.
TEST(OpenMpWaitPolicyProcessTests, TheRuntimeSleepsUnlessTheUserChoseOtherwise) {
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    const char* spinCount = std::getenv("GOMP_SPINCOUNT");
    std::string expected = "0";
    if (spinCount != nullptr) {
        expected = spinCount;
    } else if (policy != nullptr && std::string(policy) == "active") {
        expected = "30000000000";
    }

    EXPECT_EQ(runtimeSpinCount(), expected);
    EXPECT_TRUE(spinCount != nullptr || policy != nullptr);
}

} // namespace openMpWaitPolicyTests
} // namespace velmora
