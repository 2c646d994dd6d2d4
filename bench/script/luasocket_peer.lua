-- The peer of script_bridge_bench: what a game gets without the shell, a
-- standalone LuaJIT with LuaSocket reading the game server's stream 64 KB at
-- a time, cutting the frames in Lua and calling a handler per frame that
-- keeps the body, as the shell's LuaAPI.Tcp.OnSocket in the bench does.
--
-- usage: luajit luasocket_peer.lua PORT FRAMES
-- Connects to 127.0.0.1:PORT, handles FRAMES frames (4-byte little-endian
-- length, 10-byte command header, body), then writes the line
-- "<frames> <body bytes>\n" back, which tells the bench the time is up.

local socket = require("socket")

local port, total = tonumber(arg[1]), tonumber(arg[2])
assert(port and total, "usage: luajit luasocket_peer.lua PORT FRAMES")

local connection = assert(socket.tcp())
assert(connection:connect("127.0.0.1", port))
assert(connection:setoption("tcp-nodelay", true))

local byte, sub, concat = string.byte, string.sub, table.concat

-- The same handler as the shell's: counts, and keeps the last bodies.
local count, bodyBytes = 0, 0
local kept, keep = {}, 256
local function OnSocket(command, errorCode, body)
  count = count + 1
  bodyBytes = bodyBytes + #body
  kept[count % keep + 1] = body
end

local function LengthAt(text, at)
  local a, b, c, d = byte(text, at, at + 3)
  return a + b * 256 + c * 65536 + d * 16777216
end

-- A frame that began in an earlier chunk: the pieces of its header, or,
-- once the header is in (command known), the pieces of its body.
local pieces, have, need = {}, 0, 0
local command, errorCode = nil, nil

while count < total do
  local chunk, why, partial = connection:receive(65536)
  chunk = chunk or partial
  if not chunk or #chunk == 0 then error("the stream ended after " .. count .. " frames: " .. tostring(why)) end
  local size, at = #chunk, 1
  -- Finish the frame that straddles the chunk boundary.
  while need > 0 and at <= size do
    local take = math.min(need - have, size - at + 1)
    pieces[#pieces + 1] = sub(chunk, at, at + take - 1)
    have, at = have + take, at + take
    if have == need then
      local text = concat(pieces)
      pieces, have, need = {}, 0, 0
      if command then
        OnSocket(command, errorCode, text)
        command = nil
      else
        local c1, c2, _, _, _, _, _, _, e1, e2 = byte(text, 5, 14)
        need = LengthAt(text, 1) - 10
        if need > 0 then
          command, errorCode = c1 + c2 * 256, e1 + e2 * 256
        else
          OnSocket(c1 + c2 * 256, e1 + e2 * 256, "")
        end
      end
    end
  end
  while need == 0 and at <= size do
    local left = size - at + 1
    if left < 14 then
      -- Not even the header is here.
      pieces, have, need = {sub(chunk, at)}, left, 14
      break
    end
    local length = LengthAt(chunk, at)
    local c1, c2, _, _, _, _, _, _, e1, e2 = byte(chunk, at + 4, at + 13)
    if length + 4 <= left then
      OnSocket(c1 + c2 * 256, e1 + e2 * 256, sub(chunk, at + 14, at + 3 + length))
      at = at + 4 + length
    else
      command, errorCode = c1 + c2 * 256, e1 + e2 * 256
      pieces, have, need = {sub(chunk, at + 14)}, left - 14, length - 10
      break
    end
  end
end

assert(connection:send(count .. " " .. bodyBytes .. "\n"))
connection:close()
