-- The demo game's sign-in and shop: sign in through the channel SDK
-- (SDKUtils.Login), then, once the card table is logged in to the game
-- server, buy one item through the store (IAPManager): the store's receipt
-- goes to the game server, which checks its signature, and only then is the
-- purchase consumed. A purchase paid but not consumed (the game killed in
-- between) is found again at the next start (QueryPurchases) and finished
-- the same way. Against the scripted host of game/host-scenario.json.
local cjson = require "cjson.safe"
local Log = require "Game.Log"

local Shop = {
  Item = "gold_100",
  VerifyCommand = 31,  -- the demo server's receipt check
}

local signedIn = false
local products = false
local bought = false
local pending = {}     -- order id -> product id, paid and not consumed
local after

local function Decode(text)
  local value = cjson.decode(text)
  return type(value) == "table" and value or {}
end

local handlers = {}

function handlers.OnSdkLogin(event)
  if event.code == 0 then
    signedIn = true
    Log.Info("Shop", "signed in through the channel SDK as " .. tostring(event.uid))
  else
    Log.Info("Shop", "the channel SDK sign-in failed: " .. tostring(event.code))
  end
end

function handlers.ProductList(event)
  if event.stateCode ~= "0" then
    Log.Info("Shop", "the store is not available: " .. tostring(event.result))
    return
  end
  for _, product in ipairs(event.dataList or {}) do
    Log.Info("Shop", string.format("product %s at %s", product.id, product.price))
  end
  products = true
  IAPManager.Instance():QueryPurchases()  -- what an earlier run paid and did not consume
end

function handlers.IAP(event)
  if event.stateCode ~= "0" then
    Log.Info("Shop", "the purchase did not go through: " .. tostring(event.result))
    return
  end
  local receipt = Decode(event.purchase)
  if not receipt.orderId or pending[receipt.orderId] then return end
  pending[receipt.orderId] = event.productId
  bought = true
  -- The receipt itself is not logged: it is what proves the payment.
  Log.Info("Shop", "paid for " .. tostring(event.productId) .. "; the game server checks the receipt")
  Marlo.TCP.TcpClient.sendPbf(Shop.VerifyCommand, cjson.encode({purchase = event.purchase}))
end

function handlers.ConsumeProduct(event)
  if event.stateCode == "0" then
    Log.Info("Shop", "the purchase of " .. tostring(event.productId) .. " is consumed")
  end
end

local function OnVerified(errorCode, body)
  local answer = Decode(body)
  if errorCode ~= 0 or not answer.valid then
    Log.Info("Shop", "the game server refused the receipt: " .. tostring(answer.error))
    return
  end
  pending[answer.orderId] = nil
  Log.Info("Shop", "the game server accepted the receipt of " .. tostring(answer.productId))
  IAPManager.Instance():ConsumeProduct(cjson.encode({orderId = answer.orderId}))
end

-- `options.after`: the store opens once it answers true (the table is logged in).
function Shop.Start(options)
  after = options and options.after or function() return true end
  for name in pairs(handlers) do SDKMgr.Instance:RegisterOperateType(name, "shop." .. name) end
  local onNotify = LuaAPI.Native.OnNotify
  LuaAPI.Native.OnNotify = function(callbackId, args)
    local name = tostring(callbackId):match("^shop%.(.+)$")
    if name and handlers[name] then return handlers[name](Decode(args[1])) end
    return onNotify(callbackId, args)
  end
  local onSocket = LuaAPI.Tcp.OnSocket
  LuaAPI.Tcp.OnSocket = function(code, second, third)
    if code == Shop.VerifyCommand then return OnVerified(second, third) end
    return onSocket(code, second, third)
  end
  SDKUtils.Login(cjson.encode({channel = "demo"}))
end

local storeOpened = false
local waited = 0

-- Per frame: opens the store once signed in and at the table, and buys once
-- when nothing was pending from an earlier run.
function Shop.Update()
  if not storeOpened and signedIn and after() then
    storeOpened = true
    IAPManager.Instance():IAPInit(cjson.encode({Shop.Item}))
  end
  if products and not bought then
    waited = waited + 1
    if waited > 3 then  -- the pending purchases had their frames to arrive
      bought = true
      IAPManager.Instance():IAPPay(cjson.encode({productId = Shop.Item}))
    end
  end
end

return Shop
