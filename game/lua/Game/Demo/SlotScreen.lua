-- The slot machine screen: five reels of three rows spin when SPIN is
-- pressed; the game server's slot spin (command 30) says what they stop on
-- (offline the game draws its own board). The reels stop one after another;
-- once the last is at rest the screen checks that the board shows exactly
-- what was paid, draws the first paying line and counts the win up with a
-- tween of the tween library (its step reports reach an iTweenEvent).
local Log = require "Game.Log"
local Protocol = require "Game.Protocol"
local Table = require "Game.Table"

local SlotScreen = {Bet = 10, Reels = 5, Rows = 3, StopAfter = 0.6, StopGap = 0.25, Pitch = 130, ReelGap = 150,
  BoardY = 40}

local Strip = {"J", "Q", "K", "A", "BAR", "7", "J", "Q", "K", "A", "J", "Q", "BAR", "K", "J", "A", "Q", "7"}
local OfflineSymbols = {"J", "Q", "K", "A", "BAR", "7"}
local Pays = {J = 2, Q = 3, K = 4, A = 5, BAR = 10, ["7"] = 25}

local panel, board, reels, counter, winLabel, statusLabel, line, effects
local spinning = false
local result        -- the board to stop on: {reels = {{bottom, middle, top}, ...}, lines = {...}, win = n}
local sinceSpin = 0
local stopped = {}
local spins = 0
local offlineState = 12345

local function Child(path)
  return UITools.GetGameObject(path, panel)
end

local function Text(labelWidget, text)
  if labelWidget then labelWidget.text = text end
end

-- A small generator of our own for offline play: the same spins every run.
local function OfflineDraw(count)
  offlineState = (offlineState * 1103515245 + 12345) % 2147483648
  return offlineState % count + 1
end

local function OfflineResult()
  local board = {reels = {}, lines = {}, win = 0}
  for c = 1, SlotScreen.Reels do
    local reel = {}
    for r = 1, SlotScreen.Rows do reel[r] = OfflineSymbols[OfflineDraw(#OfflineSymbols)] end
    board.reels[c] = reel
  end
  -- The server's rule: a row pays when its first three or more reels match.
  for r = 1, SlotScreen.Rows do
    local first, count = board.reels[1][r], 1
    while count < SlotScreen.Reels and board.reels[count + 1][r] == first do count = count + 1 end
    if count >= 3 then
      local win = SlotScreen.Bet * Pays[first] * (count - 2)
      board.lines[#board.lines + 1] = {row = r - 1, symbol = first, count = count, win = win}
      board.win = board.win + win
    end
  end
  return board
end

local function ShowCount(go)
  local amount = math.floor(go.transform.localPosition.x + 0.5)
  Text(winLabel, "WIN " .. SlotsUtil.GetStaticLengthCureency(amount, 8))
end

local function Describe(board)
  local columns = {}
  for c, reel in ipairs(board.reels) do columns[c] = table.concat(reel, " ") end
  return table.concat(columns, " | ")
end

-- What the reels show at rest, bottom row first, against what was paid.
local function BoardMatches()
  for c, reel in ipairs(reels) do
    local cells = reel.slotsCells
    for r = 1, SlotScreen.Rows do
      if cells[r] == nil or cells[r].symbolName ~= result.reels[c][r] then return false end
    end
  end
  return true
end

local function DrawPayLine(win)
  local y = SlotScreen.BoardY + (win.row - 1) * SlotScreen.Pitch
  local half = (SlotScreen.Reels - 1) / 2
  local from = Vector3.New(-half * SlotScreen.ReelGap - 70, y, 0)
  local to = Vector3.New((win.count - 1 - half) * SlotScreen.ReelGap + 70, y, 0)
  line.transform.localPosition = from
  line:SetActive(true)
  local item = line:GetComponent("LineItem")
  item:DrawLine(from, to, Color.New(1, 0.2, 0.2, 1), 1, 1)
  item:BeginTweenAlpha()
end

-- A win plays its effects together: the flashing frame animation, the star
-- skeleton's "win" and a burst of coins. Each reports its end to the log.
local function PlayWinEffects()
  if not effects then return end
  effects:SetActive(true)
  local flash = UITools.GetGameObject("WinFlash", effects):GetComponent("FrameAnimPlayer")
  flash.onFinish = function() Log.Info("Slots", "spin " .. spins .. ": the win flash played its cycles") end
  flash:Play()
  local star = UITools.GetGameObject("WinStar", effects)
  local entry = UITools.PlaySpineAnim(star, 0, "win", false)
  UITools.AddSpineAnim(star, 0, "idle", true, 0)
  Log.Info("Slots", string.format("spin %d: the star plays \"%s\" for %.1f s", spins, UITools.GetSpineAnimName(star),
    UITools.SpineAnimTime(entry)))
  local burst = UITools.GetGameObject("WinBurst", effects):GetComponent("ParticleSystem")
  UITools.SetParticleStartColor(burst, Color.New(1, 0.85, 0.2, 1))
  burst:Play()
end

local function OnSpinEnd()
  spinning = false
  local matches = BoardMatches()
  Log.Info("Slots", string.format("spin %d: the reels are at rest; the board %s what was paid", spins,
    matches and "shows exactly" or "DOES NOT show"))
  if result.win > 0 and result.lines[1] then
    local win = result.lines[1]
    Log.Info("Slots", string.format("spin %d pays %d: %d x %s on row %d", spins, result.win, win.count, win.symbol, win.row))
    DrawPayLine(win)
    counter.transform.localPosition = Vector3.New(0, 0, 0)
    TweenUtil.ClearITweenPathPoint()
    TweenUtil.AddITweenPathPoint(Vector3.New(result.win, 0, 0))
    TweenUtil.AddITweenMove(counter.gameObject, 1.2, 0, true, "easeOutQuad", false, true, true)
    PlayWinEffects()
  else
    Text(winLabel, "no win")
  end
  Text(statusLabel, "bet " .. SlotScreen.Bet)
end

function SlotScreen.Init() end

function SlotScreen.Show(screen)
  panel = screen
  board = Child("Board"):GetComponent("SlotsController")
  reels = Child("Board"):GetComponentsInChildren("SlotsReel", false)
  board:SetReel(reels)
  for i, reel in ipairs(reels) do reel:InitData(Strip, i - 1) end
  board.spinEndCallBack = OnSpinEnd
  counter = Child("SlotsCounter"):GetComponent("iTweenEvent")
  counter.iTweenOnUpdate = ShowCount
  counter.iTweenOnComplete = function(go)
    ShowCount(go)
    Log.Info("Slots", "spin " .. spins .. ": the win counted up to " .. winLabel.text)
  end
  winLabel = Child("SlotsWin"):GetComponent("UILabel")
  statusLabel = Child("SlotsStatus"):GetComponent("UILabel")
  line = Child("PayLine")
  effects = Child("WinEffects")
  if effects then effects:SetActive(false) end
  spinning = false
  Log.Info("Slots", string.format("the slot machine is ready: %d reels of %d rows", #reels, SlotScreen.Rows))
end

function SlotScreen.Spin()
  if spinning or not board then
    Log.Info("Slots", "the reels are still spinning")
    return
  end
  spinning, result, sinceSpin, stopped = true, nil, 0, {}
  spins = spins + 1
  line:SetActive(false)
  TweenUtil.iTweenStop(counter.gameObject)
  Text(winLabel, "good luck!")
  for _, reel in ipairs(reels) do board:StartReelSpin(reel) end
  if Table.IsLoggedIn() then
    Text(statusLabel, "asking the server")
    Marlo.TCP.TcpClient.sendPbf(Protocol.SlotSpin, Protocol.Encode({reels = SlotScreen.Reels, rows = SlotScreen.Rows,
      bet = SlotScreen.Bet}))
  else
    result = OfflineResult()
    Log.Info("Slots", "spin " .. spins .. " (offline): " .. Describe(result))
  end
end

function SlotScreen.OnSpinResult(reply)
  if not spinning then return end
  result = {reels = reply.reels or {}, lines = reply.lines or {}, win = tonumber(reply.win) or 0}
  Log.Info("Slots", string.format("spin %d: the server's board %s, win %d", spins, Describe(result), result.win))
  Text(statusLabel, "bet " .. SlotScreen.Bet .. ": the board is in")
end

-- The server refused: the reels stop on an offline board so the game goes on.
function SlotScreen.OnSpinFailed(why)
  Log.Info("Slots", "the server refused the spin (" .. tostring(why) .. "); stopping on an offline board")
  if spinning then result = OfflineResult() end
end

-- Per frame: the reels stop one after another once the result is known.
function SlotScreen.Update(deltaTime)
  if not spinning or not result then return end
  sinceSpin = sinceSpin + deltaTime
  for c, reel in ipairs(reels) do
    if not stopped[c] and sinceSpin >= SlotScreen.StopAfter + (c - 1) * SlotScreen.StopGap then
      stopped[c] = true
      if not board:StopReelSpin(reel, result.reels[c]) then
        Log.Info("Slots", "reel " .. c .. " refused its stop")
      end
    end
  end
end

return SlotScreen
