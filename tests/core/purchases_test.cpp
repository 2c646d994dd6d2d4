// Purchases end to end: IAPManager's requests reach the channel SDK object
// with their exact methods and arguments; the scripted store (and our own
// purchasing client over the store stand-in) answers with the purchase
// events; a purchase paid and not consumed is reported again after a
// restart until it is consumed.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/sdk_world.h"
#include "engine/app/application.h"
#include "sdk/IAPManager.h"
#include "sdk/NativeHost.h"
#include "sdk/StoreStandIn.h"

namespace core_test {
namespace {

// Prefix of a recorded call on the SDK object; kFetch below is the recorded getter call itself,
// with its parentheses.
constexpr const char* kSdk = "com.secondfury.nativetoolkit.MainActivity.getSDkObj";
constexpr const char* kFetch = "com.secondfury.nativetoolkit.MainActivity.getSDkObj()";

// The scenario lists products and a signing key but no purchases, so a purchase that shows up
// after a restart cannot come from this text.
constexpr const char* kStoreScenario = R"({"store": {"receiptKey": "store-key-test", "products": [
  {"id": "gold_100", "price": "$0.99", "priceCurrencyCode": "USD", "priceValue": 0.99},
  {"id": "gem_5", "price": "$4.99", "priceCurrencyCode": "USD", "priceValue": 4.99}]}})";

class PurchasesTest : public SdkWorld {
 protected:
  // The receipt of the "IAP" event heard last.
  static nlohmann::json EventOf(const std::string& heardLine) {
    // A heard line is the event name, a space, then JSON. Cutting at the first space keeps later
    // spaces inside the JSON intact.
    return nlohmann::json::parse(heardLine.substr(heardLine.find(' ') + 1));
  }
};

TEST_F(PurchasesTest, EveryRequestReachesTheChannelSdkObject) {
  StartScripted("{}");
  const std::string sdk = kSdk;
  // Each row pairs a script request with the call the SDK object must record. IAPInit without a
  // key still sends a second, empty argument, and quotes inside arguments are recorded unescaped.
  const std::vector<std::pair<const char*, std::string>> rows = {
      {R"(IAPManager.Instance():IAPInit('["a-1","b-2"]'))", sdk + R"(.initIAP("["a-1","b-2"]", ""))"},
      {R"(IAPManager.Instance():IAPInit('["c-3"]', "public-key-4"))", sdk + R"(.initIAP("["c-3"]", "public-key-4"))"},
      {R"(IAPManager.Instance():IAPPay('{"productId":"p-5"}'))",
       sdk + R"(.initiatePurchaseFlow("{"productId":"p-5"}"))"},
      {R"(IAPManager.Instance():IAPVivoPay('{"v":"p-6"}'))", sdk + R"(.vivoPurchases("{"v":"p-6"}"))"},
      {R"(IAPManager.Instance():ConsumeProduct('{"orderId":"o-7"}'))", sdk + R"(.consumeProduct("{"orderId":"o-7"}"))"},
      {"IAPManager.Instance():QueryPurchases()", sdk + ".queryPurchases()"},
      {"IAPManager.Instance():RefreshLocalPurchases()", sdk + ".refreshLocalPurchases()"},
  };
  for (const auto& [lua, call] : rows) {
    SCOPED_TRACE(lua);
    EXPECT_EQ(Lua(lua), "");
    EXPECT_EQ(NewCalls(), (std::vector<std::string>{kFetch, call}));  // the object is fetched on every call
  }
}

TEST_F(PurchasesTest, APurchaseStaysPendingAcrossARestartUntilItIsConsumed) {
  StartScripted(kStoreScenario);
  EXPECT_EQ(Lua(R"(IAPManager.Instance():IAPInit('["gold_100","gem_5"]'))"), "");
  // The scripted store's answer is read after a frame has been stepped, so each request in this
  // test is followed by StepFrames before Heard().
  StepFrames(1);
  EXPECT_EQ(
      Heard(),
      R"(ProductList {"Method":"ProductList","dataList":[{"id":"gold_100","price":"$0.99","priceCurrencyCode":"USD","priceValue":0.99},{"id":"gem_5","price":"$4.99","priceCurrencyCode":"USD","priceValue":4.99}],"stateCode":"0"})");
  EXPECT_EQ(Lua(R"(IAPManager.Instance():IAPPay('{"productId":"gold_100"}'))"), "");
  StepFrames(1);
  const nlohmann::json paid = EventOf(Heard());
  EXPECT_EQ(paid["Method"], "IAP");
  EXPECT_EQ(paid["stateCode"], "0");
  EXPECT_EQ(paid["productId"], "gold_100");
  // The purchase field is a string that itself holds JSON, hence the second parse. The expected
  // signature is recomputed from the scenario's key, the receipt's order id and the product id.
  const nlohmann::json receipt = nlohmann::json::parse(paid["purchase"].get<std::string>());
  EXPECT_EQ(receipt["signature"], Marlo::StoreStandIn::Sign("store-key-test", receipt["orderId"], "gold_100"));

  // Killed before consuming: the next host (a new start) still has it.
  std::string error;
  auto restarted = Marlo::NativeHost::ScriptedNativeHost::FromJson(kStoreScenario, error);
  ASSERT_TRUE(restarted) << error;
  Marlo::NativeHost::Set(restarted);
  EXPECT_EQ(Lua("IAPManager.Instance():QueryPurchases()"), "");
  StepFrames(1);
  const nlohmann::json again = EventOf(Heard());
  // The whole receipt text must match, so the order id and the signature survive the restart
  // unchanged.
  EXPECT_EQ(again["purchase"], paid["purchase"]);

  // Consuming goes by the order id taken from the receipt, not by the product id.
  EXPECT_EQ(
      Lua("IAPManager.Instance():ConsumeProduct('{\"orderId\":\"" + receipt["orderId"].get<std::string>() + "\"}')"),
      "");
  StepFrames(1);
  EXPECT_NE(Heard().find(R"("Method":"ConsumeProduct")"), std::string::npos);
  // With nothing left pending a query raises no event at all, rather than an empty one.
  EXPECT_EQ(Lua("IAPManager.Instance():QueryPurchases()"), "");
  StepFrames(1);
  EXPECT_EQ(Heard(), "");
  // An unknown product fails with the store's reason.
  EXPECT_EQ(Lua(R"(IAPManager.Instance():IAPPay('{"productId":"nope"}'))"), "");
  StepFrames(1);
  EXPECT_EQ(Heard(), R"(IAP {"Method":"IAP","result":"ItemUnavailable","stateCode":"-1"})");
}

TEST_F(PurchasesTest, OurPurchasingClientBuildsTheEventsAndKeepsPurchasesPending) {
  StartScripted("{}");
  const auto file = temp / "data" / "my-store.json";
  // The store keeps its purchases in this file. A second store opened on the same path with the
  // same key further down plays the next start.
  auto store = std::make_shared<Marlo::StoreStandIn>(file, "key-2");
  store->SetProducts({{"gold_100", "$0.99", "USD", 0.99}});
  MyIAPManager manager(store);
  manager.PurchaseClicked("gold_100");  // before the store is ready
  manager.IAPInit(R"(["gold_100"])");
  // The cancellation is used up by one purchase: the next gold_100 ends with stateCode 1,
  // unknown_1 fails as ItemUnavailable, and the last gold_100 is paid.
  manager.CancelNextPurchase();
  manager.PurchaseClicked("gold_100");
  manager.PurchaseClicked("unknown_1");
  manager.PurchaseClicked("gold_100");
  // Read once into a local, so that all the searches below look at the same batch of events; they
  // check presence, not order.
  const std::string heard = Heard();
  EXPECT_NE(heard.find(R"(IAP {"Method":"IAP","result":"PurchasingUnavailable","stateCode":"-1"})"), std::string::npos)
      << heard;
  EXPECT_NE(heard.find(R"(ProductList {"Method":"ProductList","dataList":[{"id":"gold_100")"), std::string::npos);
  EXPECT_NE(heard.find(R"(IAP {"Method":"IAP","result":"User Purchase Cancel.","stateCode":"1"})"), std::string::npos);
  EXPECT_NE(heard.find(R"(IAP {"Method":"IAP","result":"ItemUnavailable","stateCode":"-1"})"), std::string::npos);
  EXPECT_NE(heard.find(R"("productId":"gold_100","purchase":)"), std::string::npos);

  MyIAPManager nextStart(std::make_shared<Marlo::StoreStandIn>(file, "key-2"));
  nextStart.ReportPendingPurchases();
  EXPECT_NE(Heard().find(R"("productId":"gold_100","purchase":)"), std::string::npos);
  manager.ConfirmPendingPurchase("not-a-product");  // unknown: nothing
  // One entry is left from four clicks: the early, the cancelled and the unknown one leave nothing
  // pending, and confirming an unknown product removes nothing.
  EXPECT_EQ(store->Pending().size(), 1u);
  manager.ConfirmPendingPurchase("gold_100");
  EXPECT_TRUE(store->Pending().empty());
}

TEST_F(PurchasesTest, OnTheDesktopARequestIsLoggedAndNotSent) {
  StartDesktop();
  EXPECT_EQ(Lua(R"(IAPManager.Instance():IAPPay('{"productId":"gold_100"}'))"), "");
  // The warning names the SDK method initiatePurchaseFlow, not the script's IAPPay. The script
  // call itself still returns without an error.
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "IAPManager.initiatePurchaseFlow: no channel SDK object"))
      << log.Dump();
}

}  // namespace
}  // namespace core_test
