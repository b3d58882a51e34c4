/*
 * Supplies the schema's version and its model list, which is built anew on each call and takes its
 * attributes from the record types themselves, so no column is described twice.
 */
#include "VelmoraSchemaV1.h"

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"

namespace velmora::VelmoraSchemaV1 {

SchemaVersion versionIdentifier() {
    return SchemaVersion{1, 0, 0};
}

QList<ModelDescription> models() {
    return {
        ModelDescription{QStringLiteral("TranscriptionRecord"),
                         TranscriptionRecord::schemaMetadata()},
        ModelDescription{QStringLiteral("MeetingCaptureRecord"),
                         MeetingCaptureRecord::schemaMetadata()},
    };
}

} // namespace velmora::VelmoraSchemaV1
