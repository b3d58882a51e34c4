#pragma once

#include <QDateTime>
#include <QString>

namespace velmora {

// What tells one state of a model file from another without reading it:
// its size, its last write and its last change of any kind (a rename or a
// copy over it included). A file that is gone has the identity of none.
struct ModelFileIdentity {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified{};
    QDateTime changed{};

    static ModelFileIdentity of(const QString& path);

    bool operator==(const ModelFileIdentity&) const = default;
};

} // namespace velmora
