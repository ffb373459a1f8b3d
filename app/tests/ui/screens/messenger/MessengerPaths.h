#pragma once
// The messaging service's paths as the scripted server sees them.

namespace messengertest {

inline constexpr const char* pushPath = "/KDXMobileAPI/api/messenger/pushmessage";
inline constexpr const char* fleetReplyPath = "/KDXMobileAPI/api/messenger/RespondToFleetMessage";
inline constexpr const char* popPath = "/KDXMobileAPI/api/messenger/popmessage";
inline constexpr const char* fleetPath = "/KDXMobileAPI/api/messenger/getfleetmessage";

}  // namespace messengertest
