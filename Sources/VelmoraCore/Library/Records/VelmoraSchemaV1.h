#pragma once

#include "VelmoraCore/Library/Records/SchemaAttribute.h"

#include <QList>
#include <QString>

#include <compare>

// The one versioned layout of the library store: transcription records, then
// meeting records. The two models have no relationship; a meeting lists the
// ids of its transcription records inside one of its own attributes. The
// record types are declared in this namespace (TranscriptionRecord.h,
// MeetingCaptureRecord.h).
namespace velmora::VelmoraSchemaV1 {

struct SchemaVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;

    auto operator<=>(const SchemaVersion&) const = default;
};

// A persisted model: its name (also its table) and its attributes in
// declaration order.
struct ModelDescription {
    QString name;
    QList<SchemaAttribute> attributes;

    bool operator==(const ModelDescription&) const = default;
};

// 1.0.0.
SchemaVersion versionIdentifier();
// TranscriptionRecord, then MeetingCaptureRecord.
QList<ModelDescription> models();

} // namespace velmora::VelmoraSchemaV1
