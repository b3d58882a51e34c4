# Precompiled headers: the heavy headers nearly every source of a target
# includes (the standard library, Qt, QCoro, GoogleTest) are parsed once per
# target instead of once per file. With a precompiled header g++ 12 reports
# its own string code through -Warray-bounds (a false positive in the
# standard library's inlined code), so the plain C++ targets (Kestrune and its
# tests) that precompile the standard headers leave that one warning out.
set(dantrel_std_headers
  <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex> <optional>
  <string> <string_view> <utility> <vector>)
set(dantrel_qt_headers
  <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue>
  <QList> <QLoggingCategory> <QObject> <QString> <QStringList> <QUuid> <QVariant>
  <qcoro/qcorotask.h>)

function(dantrel_precompile_qt_headers target)
  target_precompile_headers(${target} PRIVATE ${dantrel_std_headers} ${dantrel_qt_headers} ${ARGN})
endfunction()

function(dantrel_precompile_std_headers target)
  target_precompile_headers(${target} PRIVATE ${dantrel_std_headers} ${ARGN})
  target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
endfunction()
