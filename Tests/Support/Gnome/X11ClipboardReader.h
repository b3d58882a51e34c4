#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace dantrel::test {

// The text of the X CLIPBOARD selection on `displayName` (whose clients are
// given the X authority file `authority`), as a program there pastes it:
// UTF-8 text from the selection's owner. None without an owner or an answer
// within timeLimit.
std::optional<QString> readX11ClipboardText(const QString& displayName, const QString& authority,
                                            std::chrono::milliseconds timeLimit);

} // namespace dantrel::test
