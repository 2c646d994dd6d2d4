-- Routines across frames and their handles. A script routine runs on the
-- app's routine host (Marlo.CoroutineManager); its RoutineHandle tells
-- whether it still runs, is the same value wherever it comes from, and stops
-- it wherever it is handed over.

-- A routine that counts the frames it runs in, for ever.
local function counter()
  local state = {count = 0}
  state.handle = Marlo.CoroutineManager.AddCoroutine(function()
    while true do
      state.count = state.count + 1
      coroutine.step()
    end
  end)
  return state
end

return {
  {"AddCoroutine runs the function at once, up to its first wait, and its handle runs until it ends", function()
    local steps = {}
    local handle = Marlo.CoroutineManager.AddCoroutine(function()
      steps[#steps + 1] = "start"
      coroutine.step()
      steps[#steps + 1] = "next frame"
      coroutine.wait(0.05)
      steps[#steps + 1] = "end"
    end)
    expect_eq(table.concat(steps, ","), "start")
    expect_eq(handle.running, true)
    -- the host is a scene object of its own, made on first use
    expect_eq(Marlo.CoroutineManager.IsValid, true)
    expect_eq(Marlo.CoroutineManager.Instance.gameObject.name, "Marlo.CoroutineManager")
    step_frames(1)
    expect_eq(table.concat(steps, ","), "start,next frame")
    step_frames(2)  -- 0.04 s of the 0.05
    expect_eq(handle.running, true)
    step_frames(1)
    expect_eq(table.concat(steps, ","), "start,next frame,end")
    expect_eq(handle.running, false, "after its last step")
  end},

  {"a routine that ends or fails without waiting still has a handle, not running", function()
    local ran = false
    local ended = Marlo.CoroutineManager.AddCoroutine(function() ran = true end)
    expect_eq(ran, true)
    assert(ended ~= nil)
    expect_eq(ended.running, false)
    local failed = Marlo.CoroutineManager.AddCoroutine(function() error("a routine fault") end)
    expect_eq(failed.running, false)
  end},

  -- Every way of stopping through the handle (or the thread coroutine.start
  -- gave) ends the routine: its next step never runs.
  {"a routine stopped through its handle never runs its next step", function()
    local ways = {
      {"coroutine.stop(handle)", function(r) coroutine.stop(r.handle) end},
      {"coroutine.stop(thread)", function(r) coroutine.stop(r.thread) end},
      {"StopAllCoroutine", function() Marlo.CoroutineManager.StopAllCoroutine() end},
      {"RemoveDownloadCoroutine(url, true)", function(r)
        WWWFileUtil.Instance:AddDownloadCoroutine("http://h/stop", r.handle)
        WWWFileUtil.Instance:RemoveDownloadCoroutine("http://h/stop", true)
      end},
      {"RemoveDownloadCoroutine(url, true) given the thread", function(r)
        WWWFileUtil.Instance:AddDownloadCoroutine("http://h/stop", r.thread)
        WWWFileUtil.Instance:RemoveDownloadCoroutine("http://h/stop", true)
      end},
    }
    for _, way in ipairs(ways) do
      local name, stop = way[1], way[2]
      local r = {count = 0}
      r.thread = coroutine.start(function()
        while true do
          r.count = r.count + 1
          coroutine.step()
        end
      end)
      r.handle = Marlo.CoroutineManager.AddCoroutine(r.thread)  -- the handle of the running routine
      step_frames(2)
      expect_eq(r.count, 3, name .. ": ran in its first frame and two more")
      expect_eq(r.handle.running, true, name)
      stop(r)
      expect_eq(r.handle.running, false, name)
      step_frames(3)
      expect_eq(r.count, 3, name .. ": no step after the stop")
    end
  end},

  -- Once a routine is over, however it ended, the host keeps nothing of it:
  -- its thread and what it closes over can be collected.
  {"an ended or stopped routine's thread can be collected", function()
    local ways = {
      {"ended", function() end},
      {"coroutine.stop(handle)", function(handle) coroutine.stop(handle) end},
      {"StopAllCoroutine", function() Marlo.CoroutineManager.StopAllCoroutine() end},
      {"RemoveDownloadCoroutine(url, true)", function(handle)
        WWWFileUtil.Instance:AddDownloadCoroutine("http://h/collect", handle)
        WWWFileUtil.Instance:RemoveDownloadCoroutine("http://h/collect", true)
      end},
    }
    for _, way in ipairs(ways) do
      local name, stop = way[1], way[2]
      local weak = setmetatable({}, {__mode = "k"})
      local handle
      do
        local thread = coroutine.start(function(frames)
          for _ = 1, frames do coroutine.step() end
        end, name == "ended" and 1 or 1000)
        weak[thread] = true
        handle = Marlo.CoroutineManager.AddCoroutine(thread)
      end
      step_frames(2)
      stop(handle)
      expect_eq(handle.running, false, name)
      collectgarbage()
      collectgarbage()
      expect_eq(next(weak), nil, name .. ": the thread is still held")
    end
  end},

  -- Stopped from its own step, by its handle or by its thread, a routine
  -- ends at its next wait. Its thread is no longer the host's then, and
  -- still lives while it runs, also while it waits on a coroutine it
  -- resumed that collects garbage.
  {"a routine stopping itself ends at its next wait", function()
    for _, form in ipairs({"handle", "thread"}) do
      local after = {}
      local r = {}
      r.thread = coroutine.start(function()
        coroutine.step()
        coroutine.stop(form == "handle" and r.handle or coroutine.running())
        coroutine.resume(coroutine.create(function()
          collectgarbage()
          collectgarbage()
        end))
        after[#after + 1] = "same step"
        coroutine.step()
        after[#after + 1] = "next step"
      end)
      r.handle = Marlo.CoroutineManager.AddCoroutine(r.thread)
      r.thread = nil  -- only the host keeps it
      step_frames(3)
      expect_eq(table.concat(after, ","), "same step", form)
      expect_eq(r.handle.running, false, form)
    end
  end},

  -- Its own first step (before AddCoroutine or coroutine.start returned)
  -- can already hand the routine over, as the thread it runs in.
  {"a routine registers itself under a URL from its first step", function()
    local count = 0
    local handle = Marlo.CoroutineManager.AddCoroutine(function()
      WWWFileUtil.Instance:AddDownloadCoroutine("http://h/self", coroutine.running())
      while true do
        count = count + 1
        coroutine.step()
      end
    end)
    expect_eq(Marlo.CoroutineManager.AddCoroutine(handle), handle)
    step_frames(1)
    WWWFileUtil.Instance:RemoveDownloadCoroutine("http://h/self", true)
    expect_eq(handle.running, false)
    step_frames(2)
    expect_eq(count, 2)
  end},

  {"StopAllCoroutine stops every routine on the host, and new ones run after it", function()
    local a, b = counter(), counter()
    Marlo.CoroutineManager.StopAllCoroutine()
    expect_eq(a.handle.running, false)
    expect_eq(b.handle.running, false)
    local c = counter()
    step_frames(2)
    expect_eq(a.count + b.count, 2)
    expect_eq(c.count, 3)
    expect_eq(c.handle.running, true)
  end},

  {"StopAllCoroutine from inside a routine ends that one too, at its next wait", function()
    local other = counter()
    local after = {}
    local handle = Marlo.CoroutineManager.AddCoroutine(function()
      coroutine.step()
      Marlo.CoroutineManager.StopAllCoroutine()
      after[#after + 1] = "same step"
      coroutine.step()
      after[#after + 1] = "next step"
    end)
    step_frames(3)
    expect_eq(table.concat(after, ","), "same step")
    expect_eq(handle.running, false)
    expect_eq(other.handle.running, false)
  end},

  {"a handle is one value: equal, rawequal and the same table key wherever it comes from", function()
    local thread = coroutine.start(function() while true do coroutine.step() end end)
    local handle = Marlo.CoroutineManager.AddCoroutine(thread)
    local again = Marlo.CoroutineManager.AddCoroutine(thread)
    expect_eq(rawequal(handle, again), true)
    expect_eq(Marlo.CoroutineManager.AddCoroutine(handle), handle, "a handle comes back as it is")
    local seen = {[handle] = "first"}
    expect_eq(seen[again], "first")
    local other = counter().handle
    expect_eq(other == handle, false)
    expect_eq(seen[other], nil)
    coroutine.stop(thread)
    expect_eq(Marlo.CoroutineManager.AddCoroutine(thread), handle, "an ended routine keeps its handle")
    expect_eq(handle.running, false)
  end},

  {"AddCoroutine runs a coroutine.create thread from where it stands", function()
    local log = {}
    local fresh = coroutine.create(function()
      log[#log + 1] = "fresh"
      coroutine.yield()  -- a plain yield waits one frame
      log[#log + 1] = "fresh resumed"
    end)
    local halfway = coroutine.create(function()
      log[#log + 1] = "by the script"
      coroutine.yield()
      log[#log + 1] = "halfway resumed"
      coroutine.step()
      log[#log + 1] = "halfway end"
    end)
    coroutine.resume(halfway)
    local a = Marlo.CoroutineManager.AddCoroutine(fresh)
    local b = Marlo.CoroutineManager.AddCoroutine(halfway)
    expect_eq(table.concat(log, ","), "by the script,fresh,halfway resumed")
    step_frames(1)
    expect_eq(table.concat(log, ","), "by the script,fresh,halfway resumed,fresh resumed,halfway end")
    expect_eq(a.running or b.running, false)
    expect_eq(Marlo.CoroutineManager.AddCoroutine(fresh), a, "an adopted thread names its routine")
  end},

  {"AddCoroutine refuses what is not a routine", function()
    local dead = coroutine.create(function() end)
    coroutine.resume(dead)
    local cases = {
      {"nothing", function() return Marlo.CoroutineManager.AddCoroutine() end, "invalid arguments"},
      {"a number", function() return Marlo.CoroutineManager.AddCoroutine(5) end, "invalid arguments"},
      {"a table", function() return Marlo.CoroutineManager.AddCoroutine({}) end, "invalid arguments"},
      {"a dead thread", function() return Marlo.CoroutineManager.AddCoroutine(dead) end, "not suspended"},
      {"its own running thread", function()
        local inside
        local thread = coroutine.create(function() inside = {pcall(Marlo.CoroutineManager.AddCoroutine, coroutine.running())} end)
        coroutine.resume(thread)
        if not inside[1] then error(inside[2]) end
      end, "not suspended"},
    }
    for _, case in ipairs(cases) do
      local ok, message = pcall(case[2])
      expect_eq(ok, false, case[1])
      assert(tostring(message):find(case[3], 1, true), case[1] .. ": " .. tostring(message))
    end
    local ok, message = pcall(coroutine.stop, 5)
    expect_eq(ok, false)
    assert(message:find("RoutineHandle expected", 1, true), message)
  end},

  -- The URL's entry holds one routine: a second one replaces it (both keep
  -- running); a stop stops only the stored one, a removal without stop none.
  {"the download map replaces a URL's routine and stops only the stored one", function()
    local files = WWWFileUtil.Instance
    local first, second, third = counter(), counter(), counter()
    files:AddDownloadCoroutine("http://h/a.png", first.handle)
    files:AddDownloadCoroutine("http://h/a.png", second.handle)
    expect_eq(first.handle.running and second.handle.running, true, "replacing stops nothing")
    files:RemoveDownloadCoroutine("http://h/a.png", true)
    expect_eq(second.handle.running, false, "the stored routine is stopped")
    expect_eq(first.handle.running, true, "the replaced one runs to its end")
    files:RemoveDownloadCoroutine("http://h/a.png", true)  -- no entry any more: nothing happens
    expect_eq(first.handle.running, true)
    files:AddDownloadCoroutine("http://h/b.png", third.handle)
    files:RemoveDownloadCoroutine("http://h/b.png", false)
    expect_eq(third.handle.running, true, "a removal without stop leaves it running")
    files:RemoveDownloadCoroutine("http://h/b.png", true)
    expect_eq(third.handle.running, true, "the entry went with the first removal")
  end},

  {"a request routine of the shell stopped through its handle calls nothing", function()
    local client = Marlo.Net.VantorHttpClient.getInstance()
    local calls = {kept = 0, stopped = 0}
    local function request(name)
      return client:request(WebRequest.Get("http://127.0.0.1:9/"),
        function() calls[name] = calls[name] + 1 end, function() calls[name] = calls[name] + 1 end)
    end
    local kept, stopped = request("kept"), request("stopped")
    expect_eq(kept.running and stopped.running, true)
    coroutine.stop(stopped)
    expect_eq(stopped.running, false)
    for _ = 1, 500 do
      if not kept.running then break end
      step_frames(1)
    end
    expect_eq(kept.running, false, "the refused connection ends the kept request")
    expect_eq(calls.kept, 1)
    expect_eq(calls.stopped, 0)
  end},
}
