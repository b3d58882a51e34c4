/*
 * Reads the PRIMARY selection from a private X server while a second client, served by its own
 * thread, owns the selection and replies in one scripted way per test. The owner claims the
 * selection in its constructor before the thread starts, so a test first checks owns() and then
 * reads. A reply is a property written on the requestor's window followed by a notification; the
 * incremental kind goes on from there, with one more piece for each deletion of that property.
 * Destroying the owner stops and joins the thread before its connection closes.
 */
#include "Support/PrivateXServer.h"
#include "VelmoraCore/Platform/X11/X11SelectionReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Xlib comes last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Xlib's default handler ends the process on a protocol error, so returning from here keeps the
// test program alive. The handler is process-wide and stays installed for later connections and
// tests.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// Another application owning the PRIMARY selection, answering requests on
// a thread of its own in one of the ways real applications do.
class SelectionOwner {
public:
    enum class Behaviour {
        answerUtf8,
        // An old program: only Latin-1 STRING.
        answerLatin1Only,
        // A hung program: never answers.
        neverAnswer,
        // A large selection, sent in pieces.
        answerIncrementally,
    };

    // A text just over 300 KiB, read to its end, takes five pieces of this size: four full ones
    // and a shorter last.
    static constexpr qsizetype pieceSize = 64 * 1024;

    // The thread starts last, so from then on it alone uses the connection until the destructor
    // has joined it. If the display does not open, no thread starts and owns() stays false.
    SelectionOwner(const QString& displayName, QByteArray text, Behaviour behaviour)
        : text_(std::move(text)), behaviour_(behaviour) {
        // A requestor that stops reading midway leaves this owner writing
        // to a window that is gone; real owners shrug that off too.
        XSetErrorHandler(ignoreErrors);
        display_ = XOpenDisplay(displayName.toLocal8Bit().constData());
        if (display_ == nullptr) {
            return;
        }
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display_, XA_PRIMARY, window_, CurrentTime);
        XSync(display_, False);
        // XSetSelectionOwner does not report whether the claim succeeded, so the owner is read
        // back from the server.
        owns_ = XGetSelectionOwner(display_, XA_PRIMARY) == window_;
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        incr_ = XInternAtom(display_, "INCR", False);
        thread_ = std::thread([this] { serve(); });
    }
    ~SelectionOwner() {
        // The flag comes before the join, or serve() would never leave its loop, and the join
        // before the close, because the thread still uses the connection.
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

    bool owns() const { return owns_; }

private:
    // The 20 ms poll limit lets the loop see stop_ even when no event comes. XPending guards
    // XNextEvent, which would otherwise block and hang the join.
    void serve() {
        while (!stop_) {
            pollfd descriptor{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&descriptor, 1, 20);
            while (XPending(display_) > 0) {
                XEvent event{};
                XNextEvent(display_, &event);
                if (event.type == SelectionRequest) {
                    answer(event.xselectionrequest);
                } else if (event.type == PropertyNotify) {
                    sendNextPiece(event.xproperty);
                }
            }
        }
    }

    // A request is refused by a notification whose property is None. neverAnswer sends nothing at
    // all, so the requestor is left to its own time limit.
    void answer(const XSelectionRequestEvent& request) {
        switch (behaviour_) {
        case Behaviour::neverAnswer:
            return;
        case Behaviour::answerUtf8:
            if (request.target == utf8_) {
                write(request.requestor, request.property, utf8_, text_);
                return notify(request, request.property);
            }
            return notify(request, None);
        case Behaviour::answerLatin1Only:
            if (request.target == XA_STRING) {
                write(request.requestor, request.property, XA_STRING, text_);
                return notify(request, request.property);
            }
            return notify(request, None);
        case Behaviour::answerIncrementally: {
            requestor_ = request.requestor;
            property_ = request.property;
            sent_ = 0;
            // Deletions are reported only once this mask is set, so it precedes the announcement;
            // set later, the first deletion could be missed and the transfer would stall.
            XSelectInput(display_, requestor_, PropertyChangeMask);
            // Xlib takes format 32 data as an array of long, even where long has 64 bits.
            const long size = static_cast<long>(text_.size());
            XChangeProperty(display_, requestor_, property_, incr_, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            return notify(request, request.property);
        }
        }
    }

    // Each time the requestor deletes the property, the next piece; an
    // empty piece after the last.
    void sendNextPiece(const XPropertyEvent& event) {
        // The owner's own writes also arrive here, as PropertyNewValue, and must not trigger
        // another piece.
        if (event.window != requestor_ || event.atom != property_ ||
            event.state != PropertyDelete || sent_ < 0) {
            return;
        }
        // For 100 KiB the pieces start at 0 and 65536; at 102400 mid() gives an empty one, which
        // ends the transfer and sets sent_ to -1.
        const QByteArray piece = text_.mid(sent_, pieceSize);
        write(requestor_, property_, utf8_, piece);
        sent_ = piece.isEmpty() ? -1 : sent_ + piece.size();
        XFlush(display_);
    }

    void write(Window requestor, Atom property, Atom type, const QByteArray& data) {
        XChangeProperty(display_, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<int>(data.size()));
    }

    void notify(const XSelectionRequestEvent& request, Atom property) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = property;
        reply.xselection.time = request.time;
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    const QByteArray text_;
    const Behaviour behaviour_;
    Display* display_ = nullptr;
    Window window_ = 0;
    Atom utf8_ = 0;
    Atom incr_ = 0;
    bool owns_ = false;
    Window requestor_ = 0;
    Atom property_ = 0;
    // Offset of the next piece in text_, or -1 when no transfer is under way.
    qsizetype sent_ = -1;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

class X11SelectionReaderTests : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }

    std::optional<QString> read(std::chrono::milliseconds timeLimit = 2s) const {
        return X11SelectionReader::readPrimaryText(timeLimit, server.displayName());
    }

    dantrel::test::PrivateXServer server;
};

TEST_F(X11SelectionReaderTests, ReadsUtf8Text) {
    const SelectionOwner owner(server.displayName(), QByteArray("grüße \xF0\x9F\x91\x8B"),
                               SelectionOwner::Behaviour::answerUtf8);
    ASSERT_TRUE(owner.owns());
    EXPECT_EQ(read(), QString::fromUtf8("grüße \xF0\x9F\x91\x8B"));
}

TEST_F(X11SelectionReaderTests, ReadsLatin1TextFromAnOwnerWithoutUtf8) {
    // The byte E9 is é in Latin-1 but not valid UTF-8 on its own, so a wrong decoding shows.
    const SelectionOwner owner(server.displayName(), QByteArray("caf\xe9"),
                               SelectionOwner::Behaviour::answerLatin1Only);
    ASSERT_TRUE(owner.owns());
    EXPECT_EQ(read(), QString::fromUtf8("café"));
}

TEST_F(X11SelectionReaderTests, ALargeSelectionArrivesInPiecesUpToTheLimit) {
    QByteArray text;
    // Numbered lines make a lost, repeated or swapped piece visible in the comparison.
    for (int line = 0; text.size() < 300 * 1024; ++line) {
        text += QByteArray::number(line) + '\n';
    }
    const SelectionOwner owner(server.displayName(), text,
                               SelectionOwner::Behaviour::answerIncrementally);
    ASSERT_TRUE(owner.owns());

    const std::optional<QString> selection = read();
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(selection->toUtf8(), text.left(X11SelectionReader::maximumBytes));
}

TEST_F(X11SelectionReaderTests, AHungOwnerCostsNoMoreThanTheTimeLimit) {
    const SelectionOwner owner(server.displayName(), "never sent",
                               SelectionOwner::Behaviour::neverAnswer);
    ASSERT_TRUE(owner.owns());

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(read(150ms), std::nullopt);
    const auto waited = std::chrono::steady_clock::now() - started;
    // The lower bound catches a reader that gives up early; the upper one leaves room for slow
    // scheduling.
    EXPECT_GE(waited, 150ms);
    EXPECT_LT(waited, 1s);
}

TEST_F(X11SelectionReaderTests, NothingWithoutAnOwnerOrADisplay) {
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(X11SelectionReader::readPrimaryText(1s, QStringLiteral(":64999")), std::nullopt);
}

} // namespace
} // namespace velmora
