-- One log line per event: "[demo] <entry>: <text>".
local Log = {}

function Log.Info(entry, text)
  print("[demo] " .. entry .. ": " .. text)
end

function Log.Join(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  return table.concat(parts, ", ")
end

return Log
