/*
 * Checks the wording and flags that describe, for each way of typing into other apps, what the
 * user can expect. A table pairs a status with the expected value, the start of the detail text
 * and two flags, and one loop runs describe over it. No state is shared between the rows.
 */
#include "VelmoraCore/Text/Insertion/PasteIntoOtherApps.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Permission = KeystrokeRoadPermission;
using Kind = KeystrokeRoadKind;
using PasteStatus = PasteIntoOtherApps::Status;

TEST(PasteIntoOtherAppsTests, RemoteInputSaysWhereTheDesktopsPermissionStands) {
    struct Case {
        PasteStatus status;
        QString value;
        // Only the beginning is compared, so the rest of a longer explanation may change without
        // touching this table.
        QString detailStart;
        bool asksAgain;
        bool needsAttention;
    };
    // Of the portal's answers, only a refusal offers asking again, while refusal and failure both
    // need attention. With no road at all, the second field picks the explanation: true blames the
    // desktop, false the X display's lack of XTest.
    const Case cases[] = {
        // A frontend from 1.17 on keeps the answer: it asks once.
        {{Kind::remoteDesktopPortal, true, Permission::willAsk, true},
         "Remote input · Will ask",
         "The desktop asks once whether Dantrel may type into other apps, and remembers your "
         "answer.",
         false,
         false},
        // Older ones forget it with the session.
        {{Kind::remoteDesktopPortal, true, Permission::willAsk, false},
         "Remote input · Will ask",
         "Your desktop asks once each time Dantrel starts whether it may type into other apps.",
         false,
         false},
        {{Kind::remoteDesktopPortal, true, Permission::allowed, false},
         "Remote input · Allowed",
         "Your desktop asks once each time Dantrel starts",
         false,
         false},
        {{Kind::remoteDesktopPortal, true, Permission::asking, false},
         "Remote input · Asking now",
         "Your desktop is asking whether Dantrel may type into other apps",
         false,
         false},
        {{Kind::remoteDesktopPortal, true, Permission::refused, true},
         "Remote input · Refused",
         "Your desktop did not let Dantrel type into other apps",
         true,
         true},
        {{Kind::remoteDesktopPortal, true, Permission::failed, true},
         "Remote input · Failed",
         "Your desktop could not start remote input",
         false,
         true},
        {{Kind::waylandVirtualKeyboard, true},
         "Virtual keyboard",
         "The compositor lets",
         false,
         false},
        {{Kind::x11Keystrokes, false},
         "X11 keystrokes",
         "Dantrel pastes with a keystroke",
         false,
         false},
        {{std::nullopt, true}, "Clipboard only", "This desktop offers Dantrel no way", false, true},
        {{std::nullopt, false}, "Clipboard only", "The X display offers no XTest", false, true},
    };
    for (const Case& testCase : cases) {
        // The value alone would not identify a row, since "Will ask" and "Clipboard only" each
        // occur twice; the detail tells them apart.
        SCOPED_TRACE(testCase.value.toStdString() + " / " + testCase.detailStart.toStdString());
        const PasteIntoOtherApps shown = PasteIntoOtherApps::describe(testCase.status);
        EXPECT_EQ(shown.value, testCase.value);
        EXPECT_TRUE(shown.detail.startsWith(testCase.detailStart)) << shown.detail.toStdString();
        EXPECT_EQ(shown.offersAskingAgain, testCase.asksAgain);
        EXPECT_EQ(shown.needsAttention, testCase.needsAttention);
        // "Asks once" only where the desktop keeps the answer.
        if (!testCase.status.keepsPermission) {
            // The match includes "whether" on purpose: "asks once each time Dantrel starts
            // whether" is right for a desktop that forgets, and contains "asks once" but not this
            // phrase.
            EXPECT_FALSE(shown.detail.contains("asks once whether"));
        }
    }
    EXPECT_EQ(PasteIntoOtherApps::title, "How text reaches your apps");
}

} // namespace
} // namespace velmora
