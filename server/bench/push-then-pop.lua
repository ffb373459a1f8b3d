-- Each connection alternates a push and a pull, so every pull finds a message waiting and
-- takes the write path: lease, answer, mark delivered.
local push = "/KDXMobileAPI/api/messenger/pushmessage?sender_control_id=10021&recipient_control_id=20033&message=bench"
local pop = "/KDXMobileAPI/api/messenger/popmessage?recipient_control_id=20033"
local pushing = false

request = function()
  pushing = not pushing
  return wrk.format("GET", pushing and push or pop)
end
