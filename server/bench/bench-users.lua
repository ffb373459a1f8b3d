-- The bench people of velmora-bench-users (USERS_FILE), each wrk thread taking its own share so
-- that no two threads ever act for the same person. Shared by the benchmark's wrk scripts.
local M = {}

M.threads = {}

function M.setup(thread)
  thread:set("thread_index", #M.threads)
  M.threads[#M.threads + 1] = thread
end

-- The sum of a counter every thread keeps.
function M.total(name)
  local sum = 0
  for _, thread in ipairs(M.threads) do
    sum = sum + (thread:get(name) or 0)
  end
  return sum
end

-- The pairs of this thread: { crew, kin, crew_token, kin_token } each.
function M.mine()
  local count = tonumber(os.getenv("WRK_THREADS"))
  local pairs, line_no = {}, 0
  for line in io.lines(os.getenv("USERS_FILE")) do
    if line_no % count == thread_index then
      local crew, kin, crew_token, kin_token = line:match("^(%S+) (%S+) (%S+) (%S+)$")
      pairs[#pairs + 1] = { crew = crew, kin = kin, crew_token = crew_token, kin_token = kin_token }
    end
    line_no = line_no + 1
  end
  return pairs
end

function M.get(path, token)
  return wrk.format("GET", path, { ["Authorization"] = "Bearer " .. token })
end

return M
