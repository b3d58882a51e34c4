#include "VelmoraCore/Platform/X11InputCapabilities.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A private X server for one test, started with extra arguments; it tells
// the display number it picked on its standard output.
class PrivateXServer {
public:
    explicit PrivateXServer(const QStringList& arguments) {
        server_.start(QStringLiteral("Xvfb"),
                      QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                  QStringLiteral("-nolisten"), QStringLiteral("tcp")} +
                          arguments);
        while (server_.waitForReadyRead(10'000)) {
            number_ += server_.readAllStandardOutput();
            if (number_.contains('\n')) {
                break;
            }
        }
    }
    ~PrivateXServer() {
        server_.terminate();
        server_.waitForFinished(5'000);
    }
    QString displayName() const { return u':' + QString::fromLatin1(number_.trimmed()); }
    bool isRunning() const { return number_.contains('\n'); }

private:
    QProcess server_;
    QByteArray number_;
};

TEST(X11InputCapabilitiesTests, TheTestDisplayOffersPasteAndKeyObservation) {
    const X11InputCapabilities capabilities = X11InputCapabilities::probe();
    EXPECT_EQ(capabilities, (X11InputCapabilities{true, true, true}));
    EXPECT_TRUE(capabilities.canSynthesizeInput());
    EXPECT_TRUE(capabilities.canObserveInput());
}

TEST(X11InputCapabilitiesTests, AServerWithoutXTestCannotPaste) {
    const PrivateXServer server({QStringLiteral("-extension"), QStringLiteral("XTEST")});
    ASSERT_TRUE(server.isRunning());
    const X11InputCapabilities capabilities = X11InputCapabilities::probe(server.displayName());
    EXPECT_TRUE(capabilities.displayAvailable);
    EXPECT_FALSE(capabilities.hasXTest);
    EXPECT_FALSE(capabilities.canSynthesizeInput());
    EXPECT_TRUE(capabilities.canObserveInput());
}

TEST(X11InputCapabilitiesTests, NoDisplayMeansNothingIsAvailable) {
    const X11InputCapabilities capabilities = X11InputCapabilities::probe(QStringLiteral(":64999"));
    EXPECT_EQ(capabilities, X11InputCapabilities{});
    EXPECT_FALSE(capabilities.canSynthesizeInput());
    EXPECT_FALSE(capabilities.canObserveInput());
}

} // namespace
} // namespace velmora
