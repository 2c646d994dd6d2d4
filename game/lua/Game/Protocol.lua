-- The demo server's commands (tools/demo-server/PROTOCOL.md): ids, and JSON
-- bodies in and out. Echo and chat bodies are plain bytes.
local cjson = require "cjson.safe"

local Protocol = {
  Login = 1,
  Heartbeat = 2,
  Echo = 3,
  JoinRoom = 10,
  LeaveRoom = 11,
  Deal = 12,
  Hand = 13,       -- pushed by the server
  Chat = 20,
  ChatRelay = 21,  -- pushed by the server
  SlotSpin = 30,
}

local names = {}
for name, id in pairs(Protocol) do names[id] = name end

-- "Login (1)", or "command 99" for an id the game does not know.
function Protocol.Name(id)
  return names[id] and (names[id] .. " (" .. id .. ")") or ("command " .. tostring(id))
end

function Protocol.Encode(value)
  return assert(cjson.encode(value))
end

-- The decoded object, or nil and why the body is not one.
function Protocol.Decode(body)
  if body == nil or body == "" then return {} end
  local value, err = cjson.decode(body)
  if type(value) ~= "table" then return nil, err or "the body is not a JSON object" end
  return value
end

-- The reason an error reply gives, or its raw body.
function Protocol.ErrorText(body)
  local value = Protocol.Decode(body)
  return value and value.error or tostring(body)
end

return Protocol
