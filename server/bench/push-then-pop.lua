-- Each connection alternates a push and a pull, so every pull finds a message waiting and
-- takes the write path: lease, answer, mark delivered. The crew member writes with his token,
-- his daughter pulls with hers (both from wrk-vs-nginx.sh's sign-in).
local push = wrk.format("GET", "/KDXMobileAPI/api/messenger/pushmessage?sender_control_id=10021&recipient_control_id=20032&message=bench",
  { ["Authorization"] = "Bearer " .. os.getenv("CREW_TOKEN") })
local pop = wrk.format("GET", "/KDXMobileAPI/api/messenger/popmessage?recipient_control_id=20032",
  { ["Authorization"] = "Bearer " .. os.getenv("KIN_TOKEN") })
local pushing = false

request = function()
  pushing = not pushing
  return pushing and push or pop
end
