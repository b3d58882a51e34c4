// Drops Qt's log messages in a fuzz target: the readers warn about every
// damaged input, and writing millions of warnings would slow the run and
// bury its findings.
#include <QtGlobal>

namespace {

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

const QtMessageHandler previousHandler = qInstallMessageHandler(dropMessage);

} // namespace
