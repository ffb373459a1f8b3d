-- Each request is the next person's of this thread's share of the bench people (USERS_FILE), so
-- the requests spread over all of them instead of repeating one. REQUEST picks the operation:
-- "checkupdates" (a crew member's update check) or "popmessage" (an allottee's poll as the app
-- sends it, acknowledging nothing new, no wait).
package.path = os.getenv("BENCH_DIR") .. "/?.lua;" .. package.path
local users = require("bench-users")
local requests, next_one = {}, 0

setup = users.setup

function init()
  local poll = os.getenv("REQUEST") == "popmessage"
  for _, pair in ipairs(users.mine()) do
    requests[#requests + 1] = poll
      and users.get("/KDXMobileAPI/api/messenger/popmessage?recipient_control_id=" .. pair.kin .. "&ack=", pair.kin_token)
      or users.get("/KDXMobileAPI/api/system/checkupdates?recipient_control_id=" .. pair.crew, pair.crew_token)
  end
end

request = function()
  next_one = next_one % #requests + 1
  return requests[next_one]
end
