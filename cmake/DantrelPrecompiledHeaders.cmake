# Precompiled headers: the heavy headers nearly every source of a target
# includes (the standard library, Qt, QCoro, GoogleTest) are parsed once per
# target instead of once per file. The plain C++ targets (Kestrune) go
# without: g++ 12 then reports its own string code through -Warray-bounds.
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
