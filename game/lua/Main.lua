-- The demo game's entry script. The shell runs this file, then calls Main();
-- from then on it calls the LuaAPI functions below on every frame and event.
-- Each entry point logs what it receives. The card table (Game.Table) talks
-- to the game server the player names with --game-server.

local Log = require "Game.Log"
local VoiceDemo = require "Game.VoiceDemo"
local Table = require "Game.Table"
local Screens = require "Game.Demo.Screens"

LuaAPI = LuaAPI or {}
LuaAPI.Tcp = LuaAPI.Tcp or {}
LuaAPI.Http = LuaAPI.Http or {}
LuaAPI.UI = LuaAPI.UI or {}
LuaAPI.Native = LuaAPI.Native or {}

local frames = 0
local seconds = 0

function Main()
  local cjson = require "cjson"
  Log.Info("Main", "the demo game starts (" .. _VERSION .. ", " .. jit.version .. ")")
  Log.Info("Main", "modules: cjson " .. cjson.encode({ok = true}) .. ", lpeg " .. require("lpeg").version() ..
    ", bit " .. tostring(require("bit").band(6, 3)) .. ", socket.core " .. tostring(require("socket.core")._VERSION) ..
    ", pb " .. type(require("pb").encode))
  coroutine.start(function()
    coroutine.wait(1)
    Log.Info("Routine", "one second of game time has passed")
  end)
  Table.Start()
  Screens.Start()
  VoiceDemo.Start({after = Table.IsLoggedIn})
end

function LuaAPI.GameUpdate(deltaTime, unscaledDeltaTime)
  frames = frames + 1
  seconds = seconds + deltaTime
  if frames % 30 == 0 then
    Log.Info("GameUpdate", string.format("frame %d, %.1f s of game time", frames, seconds))
  end
  Table.Update(deltaTime)
  Screens.Update(deltaTime)
end

function LuaAPI.Tcp.OnStart()
  Log.Info("Tcp.OnStart", "the network bridge is ready")
end

function LuaAPI.Tcp.OnSocket(code, second, third)
  if code == 60002 then
    Log.Info("Tcp.OnSocket", "connection lost: " .. tostring(third))
    Table.OnLost(third)
  elseif code == 60003 or code == 60004 then
    Log.Info("Tcp.OnSocket", (code == 60003 and "foreground after " or "background at ") .. tostring(third))
  elseif code == 60005 then
    Log.Info("Tcp.OnSocket", "HTTP error for " .. tostring(second) .. ": " .. tostring(third))
  elseif code == 60006 then
    Log.Info("Tcp.OnSocket", "network detection: " .. tostring(third))
  else
    Log.Info("Tcp.OnSocket", string.format("packet %d, error %d, %d body bytes", code, second, #third))
    Table.OnPacket(code, second, third)
    Screens.OnPacket(code, second, third)
  end
end

function LuaAPI.Http.OnNotify(id, result)
  Log.Info("Http.OnNotify", tostring(id) .. " -> " .. #tostring(result) .. " bytes")
end

function LuaAPI.OnTextDownload(url, result, text)
  Log.Info("OnTextDownload", string.format("%s result %d: %s", url, result, tostring(text)))
end

function LuaAPI.OnTextureDownload(url, result, texture)
  Log.Info("OnTextureDownload", string.format("%s result %d: %s", url, result, tostring(texture)))
end

function LuaAPI.UI.OnNotify(id, ...)
  Log.Info("UI.OnNotify", Log.Join(id, ...))
end

function LuaAPI.UI.OnEvent(id, ...)
  Log.Info("UI.OnEvent", Log.Join(id, ...))
end

function LuaAPI.KelvoGameObjectNotify(id, what)
  Log.Info("KelvoGameObjectNotify", tostring(id) .. " " .. tostring(what))
end

function LuaAPI.Native.OnNotify(callbackId, args)
  Log.Info("Native.OnNotify", tostring(callbackId) .. " with " .. #args .. " argument(s): " .. Log.Join(unpack(args)))
end
