-- The demo game's screens: a lobby, the card table and the slot machine,
-- opened through PanelManager as full-screen panels (the next one is
-- registered before the last one closes, so the screen is never empty).
-- Buttons answer clicks through UIEventListener, from the mouse in a window
-- or from the player's --click in a headless run. The table shows the hand
-- the server dealt (Game.Table runs the session), the chat line and a voice
-- button; the slot machine is Game.Demo.SlotScreen.
local Log = require "Game.Log"
local Protocol = require "Game.Protocol"
local Table = require "Game.Table"
local SlotScreen = require "Game.Demo.SlotScreen"

local Screens = {}

local Paths = {Lobby = "Demo/Lobby", Table = "Demo/Table", Slots = "Demo/SlotMachine"}
local current, currentName
local hand = {}
local chatLine
local voiceState = "voice: press to record, send and play"
local StartId, FinishId = "Screens.OnRecordingStart", "Screens.OnRecordingFinish"
local recording = false

local function Child(panel, path)
  return UITools.GetGameObject(path, panel)
end

local function SetText(panel, path, text)
  local go = Child(panel, path)
  if go then go:GetComponent("UILabel").text = text end
end

local function OnClick(panel, path, action)
  local go = Child(panel, path)
  if not go then
    Log.Info("Screens", "no button " .. path)
    return
  end
  UIEventListener.Get(go).onClick = function()
    Log.Info("Screens", "clicked " .. path)
    action()
  end
end

local function IsRed(card)
  local suit = card:sub(-1)
  return suit == "D" or suit == "H"
end

local function ShowTable()
  if currentName ~= "Table" then return end
  for i = 1, 5 do
    local card = hand[i]
    local face = Child(current, "Card" .. i .. "/Face")
    if face then
      local labelWidget = face:GetComponent("UILabel")
      labelWidget.text = card or "?"
      labelWidget.color = (card and IsRed(card)) and Color.New(0.8, 0.1, 0.1, 1) or Color.New(0.1, 0.1, 0.1, 1)
    end
  end
  SetText(current, "TableChat", "chat: " .. (chatLine or "-"))
  SetText(current, "TableVoiceStatus", voiceState)
end

local function SetVoiceState(text)
  voiceState = text
  Log.Info("Screens", text)
  ShowTable()
end

-- Record two seconds, send the message through the table's chat relay and
-- play it back here.
local function RecordSendPlay()
  if recording then return end
  recording = true
  coroutine.start(function()
    local manager = MicrophoneManager.Instance
    local started, message = false, nil
    local previous = LuaAPI.Native.OnNotify
    LuaAPI.Native.OnNotify = function(id, args)
      if id == StartId then started = true elseif id == FinishId then message = args[1] end
      if previous then previous(id, args) end
    end
    SDKMgr.Instance:RegisterOperateType("OnRecordingStart", StartId)
    SDKMgr.Instance:RegisterOperateType("OnRecordingFinish", FinishId)
    manager:SetMaxRecordingTime(3)
    manager:TryStartRecording()
    coroutine.step(2)
    if not started then
      SetVoiceState("voice: no recording began (no microphone)")
    else
      SetVoiceState("voice: recording 2 s")
      coroutine.wait(2)
      manager:FinishRecording()
      coroutine.step(1)
    end
    SDKMgr.Instance:RemoveOperateType("OnRecordingStart", StartId)
    SDKMgr.Instance:RemoveOperateType("OnRecordingFinish", FinishId)
    LuaAPI.Native.OnNotify = previous
    if message and message.byteData then
      if Table.IsLoggedIn() then Marlo.TCP.TcpClient.sendPbf(Protocol.Chat, message.byteData) end
      local clip = manager:Decode(3, message.byteData)
      if clip then manager.AudioOutputDevice.Source:Play() end
      SetVoiceState(string.format("voice: sent %d bytes%s and playing %.1f s", #message.byteData,
        Table.IsLoggedIn() and "" or " (offline: not)", clip and clip.length or 0))
    elseif started then
      SetVoiceState("voice: the recording was not reported")
    end
    recording = false
  end)
end

function Screens.Open(name)
  local previous = currentName
  local ok, panel = pcall(function() return PanelManager.getInstance():CreatePanel(Paths[name], name, true) end)
  if not ok or not panel then
    -- Without the built-in screens (a bare test world) the rest of the game goes on.
    Log.Info("Screens", "cannot show the " .. name .. " screen: " .. tostring(panel))
    return false
  end
  current = panel
  currentName = name
  if previous and previous ~= name then PanelManager.getInstance():OnDestroy(Paths[previous]) end
  Log.Info("Screens", "showing the " .. name .. " screen")
  if name == "Lobby" then
    OnClick(current, "LobbyTableButton", function() Screens.Open("Table") end)
    OnClick(current, "LobbySlotsButton", function() Screens.Open("Slots") end)
    lobbyOnline = nil  -- the status is written on the next frame
  elseif name == "Table" then
    OnClick(current, "TableSlotsButton", function() Screens.Open("Slots") end)
    OnClick(current, "TableBackButton", function() Screens.Open("Lobby") end)
    OnClick(current, "TableVoiceButton", RecordSendPlay)
    ShowTable()
  elseif name == "Slots" then
    OnClick(current, "SlotsBackButton", function() Screens.Open("Lobby") end)
    SlotScreen.Show(current)
    OnClick(current, "SlotsSpinButton", SlotScreen.Spin)
  end
  return true
end

function Screens.Start()
  SlotScreen.Init()
  Screens.Open("Lobby")
end

-- Every received packet (after Game.Table has seen it).
function Screens.OnPacket(command, errorCode, body)
  if errorCode ~= 0 then
    if command == Protocol.SlotSpin then SlotScreen.OnSpinFailed(Protocol.ErrorText(body)) end
    return
  end
  if command == Protocol.Hand then
    local push = Protocol.Decode(body)
    hand = push and push.hand or {}
    ShowTable()
  elseif command == Protocol.Echo then
    chatLine = body
    ShowTable()
  elseif command == Protocol.SlotSpin then
    local reply = Protocol.Decode(body)
    if reply then SlotScreen.OnSpinResult(reply) end
  end
end

local lobbyOnline

function Screens.Update(deltaTime)
  SlotScreen.Update(deltaTime)
  if currentName == "Lobby" and lobbyOnline ~= Table.IsLoggedIn() then
    lobbyOnline = Table.IsLoggedIn()
    SetText(current, "LobbyStatus", lobbyOnline and "connected to the game server as " .. Table.User or
      "no game server: the table waits, the slot machine plays offline")
  end
end

return Screens
