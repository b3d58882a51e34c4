#pragma once

// Stand-ins for uv, the system python3 and the managed interpreter of the
// faster-whisper batch runtime, put on the runtime's PATH by tests. They run
// with nothing but the runtime's environment; FAKE_CONTROL names the folder
// that scripts them and collects their log:
//   lib.sh                the shared functions below (the test writes it)
//   interpreter           copied into every environment made as bin/python3
//                         (with pip beside it from "-m venv", and from uv only
//                         when uv-venv.seed exists, as uv adds no pip)
//   <step>.status/.stderr the exit status and standard error of a step
//                         (uv-venv, uv-pip, system-venv, import, pip, script)
//   installed             written by an install; the import check then passes
//   log                   one line per call, its arguments joined by "|"
//
// Kept in this header alone so the tests of every module can use them.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace dantrel::test {

// Writes one of the fakes or a control file at `file`, its folder made
// first; executable by its owner when asked.
inline void writeFakeRuntimeFile(const QString& file, const QByteArray& content,
                                 bool executable = false) {
    QDir().mkpath(QFileInfo(file).path());
    QFile output(file);
    ASSERT_TRUE(output.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
    output.write(content);
    output.close();
    if (executable) {
        output.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// Shared by every fake: "log" appends its arguments joined by "|" to the
// log; "step" prints the scripted standard error of a step and returns its
// scripted status (0 when none is scripted). They run with nothing but the
// runtime's environment, so every program is named by its path.
inline const char* const fakeLibrary = R"sh(
log() { (IFS='|'; echo "$*") >> "$FAKE_CONTROL/log"; }
step() {
  if [ -f "$FAKE_CONTROL/$1.stderr" ]; then /bin/cat "$FAKE_CONTROL/$1.stderr" >&2; fi
  if [ -f "$FAKE_CONTROL/$1.status" ]; then return "$(/bin/cat "$FAKE_CONTROL/$1.status")"; fi
  return 0
}
make_venv() { /bin/mkdir -p "$1/bin" && /bin/cp "$FAKE_CONTROL/interpreter" "$1/bin/python3"; }
# An environment with pip in it, as "python3 -m venv" (and "uv venv --seed") make them.
seed_pip() { /bin/mkdir -p "$1/lib/python3.11/site-packages/pip" && /bin/touch "$1/lib/python3.11/site-packages/pip/__init__.py"; }
)sh";

inline const char* const fakeUv = R"sh(#!/bin/sh
. "$FAKE_CONTROL/lib.sh"
log "$0" "$@"
case "$1" in
  venv) make_venv "$2"; [ -f "$FAKE_CONTROL/uv-venv.seed" ] && seed_pip "$2"; step uv-venv || exit $? ;;
  pip) step uv-pip || exit $?; [ -f "$FAKE_CONTROL/uv-pip.noinstall" ] || /bin/touch "$FAKE_CONTROL/installed" ;;
esac
)sh";

inline const char* const fakeSystemPython = R"sh(#!/bin/sh
. "$FAKE_CONTROL/lib.sh"
log "$0" "$@"
if [ "$1" = "-m" ] && [ "$2" = "venv" ]; then step system-venv || exit $?; make_venv "$3"; seed_pip "$3"; fi
)sh";

// The managed interpreter: the import check passes once something was
// installed; "-m pip" installs; anything else is the helper script, which
// may wait for a release file, prints the scripted output and ends as
// scripted.
inline const char* const fakeInterpreter = R"sh(#!/bin/sh
. "$FAKE_CONTROL/lib.sh"
log "$0" "$@"
if [ "$1" = "-c" ]; then
  step import || exit $?
  [ -f "$FAKE_CONTROL/installed" ] && exit 0
  echo "No module named 'faster_whisper'" >&2
  exit 1
fi
if [ "$1" = "-m" ]; then
  step pip || exit $?
  [ -f "$FAKE_CONTROL/pip.noinstall" ] || /bin/touch "$FAKE_CONTROL/installed"
  exit 0
fi
if [ -f "$FAKE_CONTROL/script.wait" ]; then
  echo $$ >> "$FAKE_CONTROL/script.pids"
  while [ ! -f "$FAKE_CONTROL/script.release" ]; do /bin/sleep 0.02; done
fi
[ -f "$FAKE_CONTROL/script.stdout" ] && /bin/cat "$FAKE_CONTROL/script.stdout"
log script-end
step script
)sh";

} // namespace dantrel::test
