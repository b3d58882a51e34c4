#pragma once

#include "Support/Wayland/HeadlessSway.h"
#include "VelmoraCore/Platform/Wayland/WaylandConnection.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <memory>

namespace dantrel::test {

Q_DECLARE_LOGGING_CATEGORY(waylandTestLog)

// A fixture whose suite shares one headless sway, started before its first
// test and stopped after its last. Its tests skip when sway is not
// installed, and fail when it is but does not start.
class HeadlessSwayTest : public testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;

    static HeadlessSway& sway();
    // A connection of the test's own to the suite's sway.
    static std::shared_ptr<velmora::WaylandConnection> connectToSway();
};

} // namespace dantrel::test
