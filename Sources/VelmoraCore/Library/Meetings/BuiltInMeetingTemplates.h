#pragma once

#include "VelmoraCore/Library/Meetings/MeetingTemplate.h"

#include <QList>
#include <QUuid>

#include <optional>

// The seven fixed meeting templates. Their ids are
// 00000000-0000-0000-0000-000000000001 (General) to ...0007 (Brainstorm).
namespace velmora::BuiltInMeetingTemplates {

// The default template; it has no prompt hints and stresses every focus.
const MeetingTemplate& general();
const MeetingTemplate& oneOnOne();
const MeetingTemplate& standup();
const MeetingTemplate& allHands();
const MeetingTemplate& interview();
const MeetingTemplate& clientCall();
const MeetingTemplate& brainstorm();

// General, 1:1, Standup, All-Hands, Interview, Client Call, Brainstorm.
const QList<MeetingTemplate>& all();

// The built-in template with that id, or none; never falls back to General.
std::optional<MeetingTemplate> templateFor(const QUuid& id);

} // namespace velmora::BuiltInMeetingTemplates
