-- The memory peer of bench/memory: the demo game's own scripts (game/lua)
-- in LÖVE 11.4 with LuaSocket, connected to the demo game server, for as
-- many frames at 30 frames per second as the shell runs. What the scripts
-- need from the shell is stood in for here in a few lines over LuaSocket:
-- the TCP client (frames cut in Lua, bodies sent plain: LÖVE has no AES),
-- routines stepped per frame, and no microphone (the voice demo reports
-- that no recording began).
--
-- usage: love bench/love_peer GAME_LUA_DIR ADDRESS PORT FRAMES

local gameDir, address, port, frames = arg[2], arg[3], tonumber(arg[4]), tonumber(arg[5])
assert(gameDir and address and port and frames, "usage: love bench/love_peer GAME_LUA_DIR ADDRESS PORT FRAMES")
package.path = gameDir .. "/?.lua;" .. package.path
package.cpath = package.cpath .. ";/usr/lib/x86_64-linux-gnu/lua/5.1/?.so"
package.preload["pb"] = function() return {encode = function() return "" end} end

local socket = require("socket")

-- Routines: coroutine.start/wait/step as the shell's script host has them.
local routines = {}
local gameTime = 0
function coroutine.start(fn)
  local routine = {thread = coroutine.create(fn), untilTime = 0, frames = 0}
  routines[#routines + 1] = routine
  return routine.thread
end
function coroutine.wait(seconds)
  coroutine.yield({seconds = seconds})
end
function coroutine.step(count)
  coroutine.yield({frames = count or 1})
end
local function StepRoutines()
  for i = #routines, 1, -1 do
    local routine = routines[i]
    routine.frames = routine.frames - 1
    if routine.frames <= 0 and gameTime >= routine.untilTime then
      local ok, wait = coroutine.resume(routine.thread)
      if not ok then print("routine failed: " .. tostring(wait)) end
      if coroutine.status(routine.thread) == "dead" then
        table.remove(routines, i)
      elseif type(wait) == "table" then
        routine.untilTime = gameTime + (wait.seconds or 0)
        routine.frames = wait.frames or 0
      end
    end
  end
end

-- The TCP client the scripts use.
local function Le(value, width)
  local out = {}
  for i = 1, width do
    out[i] = string.char(value % 256)
    value = math.floor(value / 256)
  end
  return table.concat(out)
end
local function ReadLe(text, at, width)
  local value = 0
  for i = width, 1, -1 do value = value * 256 + text:byte(at + i - 1) end
  return value
end

local TcpClient = {}
TcpClient.__index = TcpClient
local instance = setmetatable({outgoing = {}, buffer = "", index = 10000}, TcpClient)
function TcpClient.getInstance() return instance end
function TcpClient.SetEncrypt() end
function TcpClient.sendPbf(command, body)
  instance.index = instance.index + 1
  instance.outgoing[#instance.outgoing + 1] =
    Le(10 + #body, 4) .. Le(command, 2) .. Le(instance.index, 4) .. Le(0, 2) .. Le(0, 2) .. body
end
function TcpClient:connectWithIP(host, serverPort)
  self.tcp = socket.tcp()
  self.tcp:settimeout(10)
  local ok, err = self.tcp:connect(host, serverPort)
  if not ok then
    self.lost = tostring(err)
    return
  end
  self.tcp:setoption("tcp-nodelay", true)
  self.tcp:settimeout(0)
  if self.TcpConnectHandler then self.TcpConnectHandler("") end
end
function TcpClient:Tick()
  if not self.tcp then return end
  local data, err, partial = self.tcp:receive(65536)
  local chunk = data or partial
  if chunk and #chunk > 0 then self.buffer = self.buffer .. chunk end
  while #self.buffer >= 14 do
    local length = ReadLe(self.buffer, 1, 4)
    if #self.buffer < 4 + length then break end
    local command, errorCode = ReadLe(self.buffer, 5, 2), ReadLe(self.buffer, 13, 2)
    local body = self.buffer:sub(15, 4 + length)
    self.buffer = self.buffer:sub(5 + length)
    LuaAPI.Tcp.OnSocket(command, errorCode, body)
  end
  if err == "closed" then
    self.tcp:close()
    self.tcp = nil
    LuaAPI.Tcp.OnSocket(60002, 0, "Disconnect")
    return
  end
  if #self.outgoing > 0 then
    self.tcp:settimeout(5)
    self.tcp:send(table.concat(self.outgoing))
    self.tcp:settimeout(0)
    self.outgoing = {}
  end
end

Marlo = {TCP = {TcpClient = TcpClient}}
LuaFramework = {AppConst = {SocketAddress = address, SocketPort = port}}
SDKMgr = {Instance = {RegisterOperateType = function() end}}
MicrophoneManager = {Instance = {
  SetMicphoneRecordingMode = function() end,
  SetMaxRecordingTime = function() end,
  TryStartRecording = function() end,
  FinishRecording = function() end,
}}

local frame = 0
function love.load()
  require("Main")
  Main()
  LuaAPI.Tcp.OnStart()
end

function love.update(deltaTime)
  frame = frame + 1
  gameTime = gameTime + deltaTime
  LuaAPI.GameUpdate(deltaTime, deltaTime)
  StepRoutines()
  instance:Tick()
  if frame >= frames then love.event.quit() end
  -- 30 frames per second, as the shell runs.
  love.timer.sleep(math.max(0, 1 / 30 - (love.timer.getTime() - (lastFrame or 0))))
  lastFrame = love.timer.getTime()
end
