/*
 * Builds a message not yet stored, its id 0, from the fixed agency sender.
 */
#include "services/agency/TeamNote.h"

namespace velmora {

Message TeamNote::to(const std::string& controlId, std::string body, std::int64_t now)
{
    return Message{0, std::string(kSenderId), controlId, std::move(body), now};
}

}  // namespace velmora
