-- A crew member writes to his allottee, and once the push is answered she pulls as the app does
-- (acknowledging what her previous pull gave her, no wait), so every pull takes the message just
-- written and acknowledges the one before: the write path of both. The pairs are this thread's
-- share of the bench people (USERS_FILE).
package.path = os.getenv("BENCH_DIR") .. "/?.lua;" .. package.path
local users = require("bench-users")
local pairs_, by_kin, next_pair = {}, {}, 0
local pulls_due = {}  -- allottees whose message was stored, oldest first
local unacked = {}    -- per allottee, the ids her last pull gave her

setup = users.setup

function init()
  pairs_ = users.mine()
  for _, pair in ipairs(pairs_) do
    by_kin[pair.kin] = pair
    unacked[pair.kin] = ""
  end
end

local function push(pair)
  return users.get("/KDXMobileAPI/api/messenger/pushmessage?sender_control_id=" .. pair.crew ..
    "&recipient_control_id=" .. pair.kin .. "&message=bench", pair.crew_token)
end

local function pull(pair)
  return users.get("/KDXMobileAPI/api/messenger/popmessage?recipient_control_id=" .. pair.kin ..
    "&ack=" .. unacked[pair.kin], pair.kin_token)
end

local pushes_sent = {}  -- allottees written to, in the order the pushes went out
empty_pulls = 0

request = function()
  local kin = table.remove(pulls_due, 1)
  if kin then
    return pull(by_kin[kin])
  end
  next_pair = next_pair % #pairs_ + 1
  pushes_sent[#pushes_sent + 1] = pairs_[next_pair].kin
  return push(pairs_[next_pair])
end

-- A push's answer does not name its recipient: the oldest push still out is taken for it. Answers
-- that overtake each other can send a pull ahead of its push; the empty pulls are counted.
response = function(status, headers, body)
  if status ~= 200 then
    return
  end
  if body:find("<PushMessage>", 1, true) then
    pulls_due[#pulls_due + 1] = table.remove(pushes_sent, 1)
    return
  end
  local ids, kin = {}, nil
  for id, recipient in body:gmatch("<Message><id>(%d+)</id><recipient_control_id>(%d+)<") do
    ids[#ids + 1] = id
    kin = recipient
  end
  if kin then
    unacked[kin] = table.concat(ids, ",")
  else
    empty_pulls = empty_pulls + 1
  end
end

done = function()
  io.write(string.format("empty pulls: %d\n", users.total("empty_pulls")))
end
