-- The demo's shop: signs in through the host, buys one product, and follows the purchase from
-- the store's report through its verification by the server to its consumption.
--
-- Runs only when DEMO_SHOP_VERIFY holds the server's verification URL (devserver's
-- ".../api/v1/store/verify"). DEMO_SHOP_HOLD=1 leaves reported purchases unverified, as a
-- run that is killed before the server answered; the store delivers them again next time.

local say = require("Logic/Say")
local cjson = require("cjson")

Shop = Shop or {}
AndroidManager = AndroidManager or {}

Shop.kVerifyCmd = 9001

local verifyUrl = os.getenv("DEMO_SHOP_VERIFY")
local hold = os.getenv("DEMO_SHOP_HOLD") == "1"
local verifying = {}   -- orderId -> productId
local reported = false

-- Every "AndroidToLua" message of the host, after the shell kept a purchase to verify.
function AndroidManager.ReceiveMsg(text)
  if verifyUrl == nil then return end
  local ok, msg = pcall(cjson.decode, text)
  if not ok or type(msg) ~= "table" then
    say("[shop] unreadable host message " .. tostring(text))
    return
  end
  if msg.cmd == "ANDROID_MESSAGE_VERIFY" then
    reported = true
    say(string.format("[shop] purchase reported %s (%s), kept for verification", msg.orderId, msg.productId))
    if hold then
      say("[shop] holding " .. msg.orderId)
      return
    end
    verifying[msg.orderId] = msg.productId
    Shell.NetworkManager.Instance:ReqHttp(verifyUrl, Shop.kVerifyCmd, cjson.encode({
      orderId = msg.orderId, productId = msg.productId, purchaseToken = msg.purchaseToken, signature = msg.signature,
    }), false)
  elseif msg.cmd == "ANDROID_MESSAGE_CONSUMED" then
    say("[shop] consumed " .. msg.orderId)
  else
    say("[shop] the store says " .. tostring(msg.cmd))
  end
end

-- The server's answer to a verification (Network.OnSocket hands it over).
function Shop.OnVerified(text)
  local ok, reply = pcall(cjson.decode, text)
  if not ok or type(reply) ~= "table" then
    say("[shop] unreadable verification reply " .. tostring(text))
    return
  end
  local product = verifying[reply.orderId]
  if reply.result == "verified" and product ~= nil then
    verifying[reply.orderId] = nil
    say("[shop] verified " .. reply.orderId)
    Shell.SDKManager.PaySuccessfulForItem(product)
  else
    say(string.format("[shop] not verified %s: %s", tostring(reply.orderId), tostring(reply.reason)))
  end
end

function Shop.Start()
  if verifyUrl == nil then return end
  Shell.SDKManager.SignInPlayGames(function(_, player) say("[shop] signed in as " .. tostring(player)) end)
  StartCoroutine(function()
    -- The store delivers what an earlier run left unconsumed right after its set-up.
    WaitForSeconds(0.5)
    if not Shell.SDKManager.IabSetupSuccess() then
      say("[shop] billing is not ready")
      return
    end
    if reported then
      say("[shop] an earlier purchase came back; nothing new is bought")
      return
    end
    say("[shop] buying gems_100")
    Shell.SDKManager.PayForProduct("gems_100", "demo-order-1")
  end)
end

return Shop
