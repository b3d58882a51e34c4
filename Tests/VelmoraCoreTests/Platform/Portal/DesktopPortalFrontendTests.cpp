#include "StandInPortalFrontend.h"
#include "Support/Desktop/FakeGlobalShortcutsBackend.h"
#include "Support/Desktop/FakeRemoteDesktopBackend.h"
#include "Support/Desktop/PrivatePortalBus.h"
#include "Support/EventLoopWait.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Platform/Portal/DesktopPortalFrontend.h"

#include <QDBusArgument>
#include <QDBusMetaType>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;
using test::FakeGlobalShortcutsBackend;
using test::FakeRemoteDesktopBackend;
using test::PrivatePortalBus;
using test::StandInPortalFrontend;

const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString screenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString globalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// Turns the callback into a return value. The result is empty when the wait ended without an
// answer; an interface that is not offered still gives an answer, but one whose version is empty.
std::optional<DesktopPortalFrontend::Interface> read(DesktopPortalFrontend& frontend,
                                                     const QString& interface) {
    std::optional<DesktopPortalFrontend::Interface> reading;
    frontend.readInterface(
        interface, [&](const DesktopPortalFrontend::Interface& answer) { reading = answer; });
    runEventLoopUntil([&] { return reading.has_value(); });
    return reading;
}

// The machine's frontend (1.16: no registry) with the tests' RemoteDesktop
// backend.
class DesktopPortalFrontendTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(bus.failure(), QString());
        ASSERT_TRUE(backend.isOnBus());
    }

    // The order of these members matters: the backend and the frontend are built from the bus, and
    // in reverse order they are gone before it is.
    PrivatePortalBus bus{QStringLiteral("dantrelfrontendtest")};
    FakeRemoteDesktopBackend backend{bus};
    DesktopPortalFrontend frontend{bus.connect(), AppBranding::desktopApplicationId};
};

TEST_F(DesktopPortalFrontendTest, ReadsTheVersionsOfTheInterfacesTheFrontendOffers) {
    // lastReading tells what was read before and asks nothing itself, so it is empty here.
    EXPECT_FALSE(frontend.lastReading(remoteDesktop).has_value());

    const auto offered = read(frontend, remoteDesktop);
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->version, 1u);
    // A unique bus name starts with a colon. The owner is thus the one connection that answered,
    // not the well-known name which a later instance can take over.
    EXPECT_TRUE(offered->peer.owner.startsWith(u':'));
    // No backend for it on this bus.
    const auto absent = read(frontend, screenCast);
    ASSERT_TRUE(absent.has_value());
    // The outer optional says that an answer came, the inner one that the interface has no version
    // here.
    EXPECT_EQ(absent->version, std::nullopt);

    EXPECT_EQ(frontend.lastReading(remoteDesktop)->version, 1u);
    // A frontend that has no registry to register with does not count as a registration error.
    EXPECT_EQ(frontend.registrationError(), std::nullopt);
}

TEST_F(DesktopPortalFrontendTest, ReadsTheNextInstanceAfterTheOneItReadLeftTheBus) {
    int instancesLeft = 0;
    QObject::connect(&frontend, &DesktopPortalFrontend::instanceLeft, [&] { ++instancesLeft; });
    const auto first = read(frontend, remoteDesktop);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(bus.stopFrontend());
    // The next read has to wait for this signal. Before it, the first instance's reading could
    // still be the answer.
    ASSERT_TRUE(runEventLoopUntil([&] { return instancesLeft == 1; }));
    // The last reading holds until the next one.
    EXPECT_EQ(frontend.lastReading(remoteDesktop)->version, 1u);

    // Nothing in the test starts a frontend again, so this read has to bring up the next instance.
    const auto second = read(frontend, remoteDesktop);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->version, 1u);
    EXPECT_FALSE(second->peer.owner.isEmpty());
    // A bus does not hand out a unique name twice, so a different owner proves that another
    // instance answered.
    EXPECT_NE(second->peer.owner, first->peer.owner);
}

// A desktop backend joins the bus after the frontend started, leaves it
// without closing anything, and comes back; a name of another program
// counts for nothing.
TEST(DesktopPortalBackendTest, EachBackendJoiningOrLeavingIsAnnouncedAndReadAfresh) {
    PrivatePortalBus bus{QStringLiteral("dantrelbackendtest"),
                         PrivatePortalBus::Backend::globalShortcuts};
    ASSERT_EQ(bus.failure(), QString());
    DesktopPortalFrontend frontend{bus.connect(), AppBranding::desktopApplicationId};
    int appeared = 0;
    int left = 0;
    QObject::connect(&frontend, &DesktopPortalFrontend::instanceAppeared, [&] { ++appeared; });
    QObject::connect(&frontend, &DesktopPortalFrontend::instanceLeft, [&] { ++left; });
    // Starting the frontend is its appearance.
    ASSERT_TRUE(read(frontend, globalShortcuts).has_value());
    ASSERT_TRUE(runEventLoopUntil([&] { return appeared == 1; }));
    // Tells whether the callback ran inside the call itself, before the event loop could bring an
    // answer from the bus: true means a held reading was used. The flag is shared because a later
    // answer still writes to it after this function has returned.
    const auto answersAtOnce = [&frontend] {
        const auto answered = std::make_shared<bool>(false);
        frontend.readInterface(globalShortcuts, [answered](const auto&) { *answered = true; });
        return *answered;
    };
    EXPECT_TRUE(answersAtOnce());

    QDBusConnection other = bus.connect();
    // This name begins with the same letters as the backends' names, but goes on with "ish" where
    // theirs have a dot. Matching on the bare prefix would take it for a backend.
    ASSERT_TRUE(other.registerService(QStringLiteral("org.freedesktop.impl.portal.desktopish")));
    auto backend = std::make_unique<FakeGlobalShortcutsBackend>(bus);
    ASSERT_TRUE(backend->isOnBus());
    ASSERT_TRUE(runEventLoopUntil([&] { return appeared == 2; }));
    EXPECT_EQ(left, 0);
    // The joining backend made the held reading stale, so the answer has to come from the bus
    // again.
    EXPECT_FALSE(answersAtOnce());
    ASSERT_TRUE(read(frontend, globalShortcuts).has_value());

    // Destroying the backend takes it off the bus, and the bus itself stays up.
    backend.reset();
    ASSERT_TRUE(runEventLoopUntil([&] { return left == 1; }));
    EXPECT_FALSE(answersAtOnce());
    backend = std::make_unique<FakeGlobalShortcutsBackend>(bus);
    // The third appearance: the frontend's start, the backend's first arrival and its return.
    ASSERT_TRUE(runEventLoopUntil([&] { return appeared == 3; }));
    EXPECT_EQ(left, 1);
    EXPECT_EQ(read(frontend, globalShortcuts)->version, 1u);
}

// A frontend from 1.19.4 on, stood in for by the test.
class DesktopPortalRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(bus.failure(), QString());
        ASSERT_TRUE(standIn.isOnBus());
    }

    PrivatePortalBus bus{QStringLiteral("dantrelregistrytest"), PrivatePortalBus::Backend::none,
                         PrivatePortalBus::Frontend::absent};
    StandInPortalFrontend standIn{bus};
    DesktopPortalFrontend frontend{bus.connect(), AppBranding::desktopApplicationId};
};

TEST_F(DesktopPortalRegistryTest, RegistersTheAppIdOnceBeforeAnyOtherPortalCall) {
    std::optional<DesktopPortalFrontend::Interface> first;
    std::optional<DesktopPortalFrontend::Interface> second;
    frontend.readInterface(remoteDesktop, [&](const auto& reading) { first = reading; });
    // Both reads are asked for before the event loop runs, so the second starts while the
    // registration of the first cannot have been answered yet. It must share that registration
    // rather than send another.
    frontend.readInterface(screenCast, [&](const auto& reading) { second = reading; });
    ASSERT_TRUE(runEventLoopUntil([&] { return first && second; }));
    EXPECT_EQ(first->version, 2u);
    EXPECT_EQ(second->version, std::nullopt);
    EXPECT_EQ(read(frontend, remoteDesktop)->version, 2u);

    // Three reads have been answered by now, the last one after the registration was over, and
    // still there is a single Register.
    EXPECT_EQ(standIn.methods(), QStringList{"Register"});
    const auto registration = standIn.firstCallOf("Register");
    ASSERT_TRUE(registration.has_value());
    ASSERT_EQ(registration->arguments.size(), 2);
    EXPECT_EQ(registration->arguments[0].toString(), "com.dantrel.Dantrel");
    EXPECT_TRUE(registration->options.isEmpty());
    EXPECT_EQ(frontend.registrationError(), std::nullopt);
}

} // namespace
} // namespace velmora
