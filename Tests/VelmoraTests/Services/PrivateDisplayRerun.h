#pragma once

#include <QSize>

namespace dantrel::test {

// For GUI tests that use what every client of a display shares (the
// clipboard, the selections, the keyboard focus, the active window): the
// test runs again in a child process of this program on an X server of its
// own, so tests running side by side cannot disturb one another.
//
//   TEST(Suite, Case) {
//       if (!dantrel::test::runsOnPrivateDisplay()) {
//           return; // the child ran the test; its outcome is this one's
//       }
//       ... the test itself ...
//   }
//
// In the test program's own process: starts the server (and, with
// withWindowManager, openbox on it, for tests of stacking and activation) and
// the child, fails the test when the child fails, and returns false. In the
// child: returns true. A valid screenSize gives the server's screen that
// size instead of the server's default.
bool runsOnPrivateDisplay(bool withWindowManager = false, QSize screenSize = {});

} // namespace dantrel::test
