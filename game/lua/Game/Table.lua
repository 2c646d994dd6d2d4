-- The demo game's session at a card table: connect to the game server
-- (AppConst.SocketAddress / SocketPort), log in, switch to encrypted bodies
-- with the session key the login answer carries, join a room, ask for a
-- deal, and once the hand arrives send a chat line and an echo of it (the
-- echo proves the server could decrypt it). A heartbeat goes out every
-- HeartbeatSeconds of game time while connected. Everything the server says
-- is logged; the session key never is.
local Log = require "Game.Log"
local Protocol = require "Game.Protocol"

local Table = {
  User = "alice",
  Room = "table-1",
  HandSize = 5,
  ChatLine = "hello, table!",
  HeartbeatSeconds = 1,
}

local client
local connected = false
local loggedIn = false
local sinceHeartbeat = 0
local heartbeats = 0
local handlers = {}

local function Send(command, body)
  Marlo.TCP.TcpClient.sendPbf(command, body)
end

local function SendJson(command, value)
  Send(command, Protocol.Encode(value))
end

local function OnConnect(err)
  if err ~= nil and err ~= "" then
    Log.Info("Table", "cannot connect to the game server: " .. tostring(err))
    return
  end
  connected = true
  Log.Info("Table", "connected; logging in as " .. Table.User)
  SendJson(Protocol.Login, {user = Table.User, keyLength = 16})
end

handlers[Protocol.Login] = function(reply)
  if type(reply.key) ~= "string" or #reply.key ~= reply.keyLength then
    Log.Info("Table", "the login answer carries no usable session key")
    return
  end
  Marlo.TCP.TcpClient.SetEncrypt(true, reply.key)
  loggedIn = true
  Log.Info("Table", string.format("logged in as %s, session %s; bodies are encrypted from now on (%d-byte key)",
    tostring(reply.user), tostring(reply.session), #reply.key))
  SendJson(Protocol.JoinRoom, {room = Table.Room})
end

handlers[Protocol.JoinRoom] = function(reply)
  Log.Info("Table", string.format("sitting in room %s, seat %s, players: %s", tostring(reply.room),
    tostring(reply.seat), table.concat(reply.players or {}, ", ")))
  SendJson(Protocol.Deal, {handSize = Table.HandSize})
end

handlers[Protocol.Deal] = function(reply)
  Log.Info("Table", string.format("round %s is dealt, %s cards each", tostring(reply.round), tostring(reply.handSize)))
end

handlers[Protocol.Hand] = function(push)
  local hand = push.hand or {}
  Log.Info("Table", string.format("dealt %d cards in round %s: %s", #hand, tostring(push.round), table.concat(hand, " ")))
  Log.Info("Table", "chat: " .. Table.ChatLine)
  Send(Protocol.Chat, Table.ChatLine)
  Send(Protocol.Echo, Table.ChatLine)
end

handlers[Protocol.Chat] = function(reply)
  Log.Info("Table", "the chat line was relayed to " .. tostring(reply.delivered) .. " other player(s)")
end

handlers[Protocol.Heartbeat] = function(reply)
  Log.Info("Table", string.format("heartbeat %s answered (server time %s)", tostring(reply.clientTime),
    string.format("%.0f", tonumber(reply.serverTime) or 0)))
end

-- Plain-byte bodies.
local function OnEcho(body)
  local same = body == Table.ChatLine and "unchanged" or "CHANGED"
  Log.Info("Table", "chat echo (" .. same .. "): " .. body)
end

local function OnChatRelay(body)
  Log.Info("Table", "chat from the room: " .. body)
end

-- Starts the session; false (with a log line) when no server is set. The
-- connect listener is there either way: a replayed session (the player's
-- --replay-net) connects without a server.
function Table.Start()
  client = Marlo.TCP.TcpClient.getInstance()
  client.TcpConnectHandler = OnConnect
  local address = LuaFramework.AppConst.SocketAddress
  local port = LuaFramework.AppConst.SocketPort
  if address == nil or address == "" or port == nil or port <= 0 then
    Log.Info("Table", "no game server set (the player's --game-server ADDRESS:PORT); playing offline")
    return false
  end
  Log.Info("Table", "connecting to " .. address .. ":" .. port)
  client:connectWithIP(address, port)
  return true
end

-- One received packet (LuaAPI.Tcp.OnSocket with a command id).
function Table.OnPacket(command, errorCode, body)
  if errorCode ~= 0 then
    Log.Info("Table", string.format("%s failed with error %d: %s", Protocol.Name(command), errorCode, Protocol.ErrorText(body)))
    return
  end
  if command == Protocol.Echo then return OnEcho(body) end
  if command == Protocol.ChatRelay then return OnChatRelay(body) end
  local handler = handlers[command]
  if not handler then
    Log.Info("Table", string.format("%s with %d body bytes: not handled", Protocol.Name(command), #body))
    return
  end
  local value, err = Protocol.Decode(body)
  if not value then
    Log.Info("Table", Protocol.Name(command) .. ": unreadable answer: " .. tostring(err))
    return
  end
  handler(value)
end

-- A refused or failed connect arrives the same way as a loss.
function Table.OnLost(reason)
  if connected then
    Log.Info("Table", "the connection to the game server is lost: " .. tostring(reason))
  else
    Log.Info("Table", "cannot connect to the game server: " .. tostring(reason))
  end
  connected = false
  loggedIn = false
end

-- Per frame: the heartbeat clock.
function Table.Update(deltaTime)
  if not connected then return end
  sinceHeartbeat = sinceHeartbeat + deltaTime
  if sinceHeartbeat < Table.HeartbeatSeconds then return end
  sinceHeartbeat = sinceHeartbeat - Table.HeartbeatSeconds
  heartbeats = heartbeats + 1
  SendJson(Protocol.Heartbeat, {clientTime = heartbeats})
end

function Table.IsLoggedIn()
  return loggedIn
end

return Table
