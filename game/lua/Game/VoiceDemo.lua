-- The voice message demo: record a message with MicrophoneManager (the
-- player's --mic-file makes the microphone hear game/voice/message.wav),
-- send it through the game server's chat relay, receive it as another
-- player of the room, decode it and play it. Every step is logged with the
-- message's packet count, bytes and seconds.
--
-- The sending and the listening player are connections of the demo's own
-- (LuaSocket, never blocking: connects and sends are polled once a frame) in
-- a room of their own, beside the game's table session: the relay never
-- hands a sender its own message. Without a game server the message is
-- decoded and played locally.
local Log = require "Game.Log"
local cjson = require "cjson.safe"
local socket = require "socket.core"

local VoiceDemo = {
  Room = "voice-room",
  Sender = "carol",
  Listener = "bob",
  RecordSeconds = 3,
  RecordingMode = 2, -- SetMicphoneRecordingMode: 1 narrow (8 kHz), 2 wide (16 kHz), 3 ultra-wide (32 kHz)
  AnswerSeconds = 10, -- real time allowed for each answer of the server
}

local Command = {Login = 1, JoinRoom = 10, Chat = 20, ChatRelay = 21}
local MaxBody = 65536 - 10 -- a frame's length field is at most 65536
local StartId, FinishId = "VoiceDemo.OnRecordingStart", "VoiceDemo.OnRecordingFinish"

local listening = false
local recordingStarted = false
local recorded -- the VoiceData of the finished recording

-- Little-endian integers of the frame header.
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

-- The packets of a stored message: count, first rate code (kHz) and the
-- number of 20 ms frames it spans (last index + 1).
local function Describe(bytes)
  local packets, at, rate, span = 0, 1, 0, 0
  while at + 9 <= #bytes and bytes:byte(at) >= 10 do
    packets = packets + 1
    if packets == 1 then rate = bytes:byte(at + 9) end
    span = ReadLe(bytes, at + 1, 8) + 1
    at = at + bytes:byte(at)
  end
  return packets, rate, span
end

-- A player's connection of its own. Nothing on it ever blocks the frame:
-- the connect runs in the background and is looked at once a frame, frames
-- to send are queued and written as far as the socket takes them, and what
-- arrives is read once a frame.
local Peer = {}
Peer.__index = Peer

-- Inside a routine: a connected peer, or nil and why (refused, or no
-- answer within AnswerSeconds of real time, as when a server drops connects).
function Peer.Connect(address, port, user)
  local tcp, made = socket.tcp()
  if not tcp then return nil, made end
  tcp:settimeout(0)
  local ok, err = tcp:connect(address, port)
  if not ok and err ~= "timeout" then
    tcp:close()
    return nil, err
  end
  local deadline = socket.gettime() + VoiceDemo.AnswerSeconds
  while not ok do
    local _, writable = socket.select(nil, {tcp}, 0)
    if writable[tcp] then
      -- Writable means the connect has ended: with a peer, or with an error
      -- that a second connect reports.
      if tcp:getpeername() then break end
      local _, why = tcp:connect(address, port)
      tcp:close()
      return nil, why or "the connection was refused"
    end
    if socket.gettime() > deadline then
      tcp:close()
      return nil, "no connection in " .. VoiceDemo.AnswerSeconds .. " s"
    end
    coroutine.step(1)
  end
  return setmetatable({tcp = tcp, user = user, buffer = "", outgoing = "", frames = {}, nextIndex = 1}, Peer)
end

-- Queues one frame and writes as much as the socket takes now; the rest goes
-- out with the next polls.
function Peer:Send(command, body)
  local header = Le(10 + #body, 4) .. Le(command, 2) .. Le(self.nextIndex, 4) .. Le(0, 2) .. Le(0, 2)
  self.nextIndex = self.nextIndex + 1
  self.outgoing = self.outgoing .. header .. body
  self:Flush()
end

function Peer:Flush()
  if #self.outgoing == 0 or self.closed then return end
  local sent, err, partial = self.tcp:send(self.outgoing)
  self.outgoing = self.outgoing:sub((sent or partial or 0) + 1)
  if err == "closed" then self.closed = true end
end

-- Inside a routine: until every queued frame has gone out; nil and why.
function Peer:Drain()
  local deadline = socket.gettime() + VoiceDemo.AnswerSeconds
  while #self.outgoing > 0 do
    self:Flush()
    if self.closed then return nil, "the server closed the connection" end
    if #self.outgoing == 0 then break end
    if socket.gettime() > deadline then return nil, "could not send in " .. VoiceDemo.AnswerSeconds .. " s" end
    coroutine.step(1)
  end
  return true
end

-- Reads what has arrived and splits it into frames.
function Peer:Poll()
  self:Flush()
  local data, err, partial = self.tcp:receive(65536)
  local chunk = data or partial
  if chunk and #chunk > 0 then self.buffer = self.buffer .. chunk end
  if err == "closed" then self.closed = true end
  while #self.buffer >= 4 do
    local length = ReadLe(self.buffer, 1, 4)
    if length < 10 or length > 65536 then
      self.closed = true
      self.buffer = ""
      Log.Info("VoiceDemo", self.user .. ": a frame with the length " .. length .. " ends the connection")
      break
    end
    if #self.buffer < 4 + length then break end
    local frame = self.buffer:sub(5, 4 + length)
    self.buffer = self.buffer:sub(5 + length)
    self.frames[#self.frames + 1] = {command = ReadLe(frame, 1, 2), errorCode = ReadLe(frame, 9, 2), body = frame:sub(11)}
  end
end

-- Inside a routine: the next frame of `command`, or nil and why. Waits in
-- real time (the server answers in real time, whatever the frame step).
function Peer:Await(command)
  local deadline = socket.gettime() + VoiceDemo.AnswerSeconds
  while true do
    self:Poll()
    for i, frame in ipairs(self.frames) do
      if frame.command == command then
        table.remove(self.frames, i)
        return frame
      end
    end
    if self.closed then return nil, "the server closed the connection" end
    if socket.gettime() > deadline then return nil, "no answer in " .. VoiceDemo.AnswerSeconds .. " s" end
    coroutine.step(1)
  end
end

-- Logs in and sits down in `room`; nil and why on failure.
function Peer:Sit(room)
  self:Send(Command.Login, cjson.encode({user = self.user, keyLength = 16}))
  local login, err = self:Await(Command.Login)
  if not login or login.errorCode ~= 0 then return nil, "login: " .. tostring(err or login.body) end
  self:Send(Command.JoinRoom, cjson.encode({room = room}))
  local joined, why = self:Await(Command.JoinRoom)
  if not joined or joined.errorCode ~= 0 then return nil, "join room: " .. tostring(why or joined.body) end
  local seat = cjson.decode(joined.body) or {}
  Log.Info("VoiceDemo", string.format("%s sits in room %s, seat %s", self.user, room, tostring(seat.seat)))
  return true
end

function Peer:Close()
  self.tcp:close()
end

-- The manager's reports arrive as native events; the ids are the demo's own.
local function ListenForRecordings()
  if listening then return end
  listening = true
  SDKMgr.Instance:RegisterOperateType("OnRecordingStart", StartId)
  SDKMgr.Instance:RegisterOperateType("OnRecordingFinish", FinishId)
  local previous = LuaAPI.Native.OnNotify
  LuaAPI.Native.OnNotify = function(id, args)
    if id == StartId then
      recordingStarted = true
    elseif id == FinishId then
      recorded = args[1]
    end
    if previous then previous(id, args) end
  end
end

-- Inside a routine: records RecordSeconds of the microphone; the message
-- bytes, or nil and why.
local function Record()
  local manager = MicrophoneManager.Instance
  manager:SetMicphoneRecordingMode(VoiceDemo.RecordingMode)
  manager:SetMaxRecordingTime(VoiceDemo.RecordSeconds + 1)
  recordingStarted, recorded = false, nil
  manager:TryStartRecording()
  for _ = 1, 3 do
    if recordingStarted then break end
    coroutine.step(1)
  end
  if not recordingStarted then return nil, "no recording began (no microphone; the player's --mic-file WAV gives one)" end
  Log.Info("VoiceDemo", string.format("recording %d s (packet loss %.2f)", VoiceDemo.RecordSeconds, manager.PacketLoss))
  coroutine.wait(VoiceDemo.RecordSeconds)
  manager:FinishRecording()
  if not recorded then return nil, "the finished recording was not reported" end
  local packets, rate = Describe(recorded.byteData)
  Log.Info("VoiceDemo", string.format("recorded %d s: %d packets at %d kHz, %d bytes", recorded.length, packets, rate,
    #recorded.byteData))
  return recorded.byteData
end

-- Decodes a received message into the playback clip and plays it.
local function Play(bytes)
  local packets, rate, span = Describe(bytes)
  local seconds = math.max(1, math.floor(span * 0.02 + 0.5)) -- 20 ms a frame; the clip grows to fit them all
  local manager = MicrophoneManager.Instance
  local clip = manager:Decode(seconds, bytes)
  if not clip then
    Log.Info("VoiceDemo", "the message could not be decoded")
    return
  end
  local source = manager.AudioOutputDevice.Source
  source:Play()
  Log.Info("VoiceDemo", string.format("decoded %d packets (%d bytes) into a %d Hz clip of %.2f s; playing: %s", packets,
    #bytes, clip.frequency, clip.length, tostring(source.isPlaying)))
end

-- The demo's routine: `send(bytes)` hands the message to the relay, or is nil
-- to play it locally; `listener` is the receiving player's connection or nil.
local function Run(send, listener)
  local bytes, err = Record()
  if not bytes then
    Log.Info("VoiceDemo", err)
    return
  end
  if not send then
    Log.Info("VoiceDemo", "no game server: playing the message here")
    Play(bytes)
    return
  end
  if #bytes > MaxBody then
    Log.Info("VoiceDemo", string.format("the message is %d bytes, more than one frame carries (%d)", #bytes, MaxBody))
    return
  end
  send(bytes)
  Log.Info("VoiceDemo", string.format("sent %d bytes through the chat relay", #bytes))
  local relayed, why = listener:Await(Command.ChatRelay)
  if not relayed then
    Log.Info("VoiceDemo", listener.user .. " heard nothing: " .. why)
  else
    local same = relayed.body == bytes and "identical to what was sent" or "DIFFERENT from what was sent"
    local packets = Describe(relayed.body)
    Log.Info("VoiceDemo", string.format("%s received a voice message: %d packets, %d bytes, %s", listener.user, packets,
      #relayed.body, same))
    Play(relayed.body)
  end
  listener:Close()
end

-- Seats the listening player in `room`; nil (logged) when it cannot.
local function SeatListener(address, port, room)
  local listener, err = Peer.Connect(address, port, VoiceDemo.Listener)
  if listener then
    local seated
    seated, err = listener:Sit(room)
    if seated then return listener end
    listener:Close()
  end
  Log.Info("VoiceDemo", VoiceDemo.Listener .. " cannot join the room: " .. tostring(err))
  return nil
end

-- Waits, in real time and at most AnswerSeconds, until `ready()` holds.
local function AwaitReady(ready)
  if not ready then return end
  local deadline = socket.gettime() + VoiceDemo.AnswerSeconds
  while not ready() and socket.gettime() <= deadline do coroutine.step(1) end
end

-- On its own: a sending and a listening player of the demo's own in
-- VoiceDemo.Room of the game server at AppConst.SocketAddress and
-- SocketPort; without a server the message plays here. `options`:
--   after    a function: the demo waits until it returns true (for example
--            until the game's own session has logged in, so that one is
--            the server's first)
--   address, port   another server than AppConst's
function VoiceDemo.Start(options)
  options = options or {}
  local address = options.address or LuaFramework.AppConst.SocketAddress
  local port = options.port or LuaFramework.AppConst.SocketPort
  ListenForRecordings()
  coroutine.start(function()
    if address == nil or address == "" or port == nil or port <= 0 then return Run(nil, nil) end
    AwaitReady(options.after)
    local listener = SeatListener(address, port, VoiceDemo.Room)
    if not listener then return end
    local sender, err = Peer.Connect(address, port, VoiceDemo.Sender)
    local seated = sender and sender:Sit(VoiceDemo.Room)
    if not seated then
      Log.Info("VoiceDemo", VoiceDemo.Sender .. " cannot join the room: " .. tostring(err))
      listener:Close()
      if sender then sender:Close() end
      return
    end
    Run(function(bytes)
      sender:Send(Command.Chat, bytes)
      local sent, why = sender:Drain()
      if not sent then Log.Info("VoiceDemo", VoiceDemo.Sender .. " could not send the message: " .. why) end
    end, listener)
    sender:Close()
  end)
end

return VoiceDemo
