#include "sdk/IAPManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/Logger.h"
#include "engine/core/game_object.h"
#include "sdk/HostBridge.h"
#include "sdk/StoreStandIn.h"

namespace {

// One call on the channel SDK object; nothing (logged) when the host has none.
void ChannelCall(const std::string& method, const std::vector<Marlo::Sdk::Value>& args) {
  const std::string caller = "IAPManager." + method;
  const auto object = Marlo::Sdk::ChannelSdkObject(caller);
  if (!object) {
    Logger::Warning(caller + ": no channel SDK object; the request is not sent");
    return;
  }
  Marlo::Sdk::CallOn(caller, *object, method, args);
}

}  // namespace

IAPManager* IAPManager::Instance() {
  if (!instance.alive()) {
    kelvo::GameObject* host = kelvo::GameObject::Create(kObjectName);
    host->AddComponent<IAPManager>();
    kelvo::GameObject::DontDestroyOnLoad(host);
  }
  return instance.get();
}

void IAPManager::Awake() {
  if (instance.alive() && instance.get() != this) {
    kelvo::Object::Destroy(gameObject());
    return;
  }
  instance = kelvo::Handle<IAPManager>(this);
}

void IAPManager::OnDestroy() {
  if (instance.get() == this) instance = kelvo::Handle<IAPManager>();
}

void IAPManager::IAPInit(const std::string& allProductIDJson, const std::string& googlePublicKey) {
  ChannelCall("initIAP", {allProductIDJson, googlePublicKey});
}
void IAPManager::IAPPay(const std::string& info) { ChannelCall("initiatePurchaseFlow", {info}); }
void IAPManager::IAPVivoPay(const std::string& info) { ChannelCall("vivoPurchases", {info}); }
void IAPManager::ConsumeProduct(const std::string& jsonStr) { ChannelCall("consumeProduct", {jsonStr}); }
void IAPManager::QueryPurchases() { ChannelCall("queryPurchases", {}); }
void IAPManager::RefreshLocalPurchases() { ChannelCall("refreshLocalPurchases", {}); }

// --- MyIAPManager -------------------------------------------------------------

MyIAPManager::MyIAPManager(std::shared_ptr<Marlo::StoreStandIn> store) : store_(std::move(store)) {}

void MyIAPManager::IAPInit(const std::string& allProductJson) {
  const nlohmann::json ids = nlohmann::json::parse(allProductJson, nullptr, false);
  if (!ids.is_array()) {
    OnInitializeFailed("InvalidProductList");
    return;
  }
  productIds_.clear();
  for (const nlohmann::json& id : ids) {
    if (id.is_string()) productIds_.push_back(id.get<std::string>());
  }
  if (!store_) {
    OnInitializeFailed("PurchasingUnavailable");
    return;
  }
  OnInitialized();
}

void MyIAPManager::OnInitialized() {
  initialized_ = true;
  try {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& product : store_->Products()) {
      if (std::find(productIds_.begin(), productIds_.end(), product.id) == productIds_.end()) continue;
      list.push_back({{"id", product.id},
                      {"price", product.price},
                      {"priceCurrencyCode", product.priceCurrencyCode},
                      {"priceValue", product.priceValue}});
    }
    Marlo::Sdk::Raise({{"Method", "ProductList"}, {"stateCode", "0"}, {"dataList", list}});
  } catch (const std::exception& error) {
    Logger::Warning(std::string("[ProductListReceived] ") + error.what());
  }
}

void MyIAPManager::OnInitializeFailed(const std::string& error) {
  Marlo::Sdk::Raise({{"Method", "ProductList"}, {"stateCode", "-1"}, {"result", error}});
}

void MyIAPManager::PurchaseClicked(const std::string& productID) {
  if (!initialized_ || !store_) {
    OnPurchaseFailed(productID, "PurchasingUnavailable");
    return;
  }
  if (cancelNext_) {
    cancelNext_ = false;
    OnPurchaseFailed(productID, "UserCancelled");
    return;
  }
  std::string error;
  const auto purchase = store_->Buy(productID, error);
  if (!purchase) {
    OnPurchaseFailed(productID, error.empty() ? "Unknown" : error);
    return;
  }
  ProcessPurchase(purchase->productId, purchase->receipt);
}

void MyIAPManager::ProcessPurchase(const std::string& productId, const std::string& receipt) {
  // Pending: completed only by ConfirmPendingPurchase once the scripts had it checked.
  Marlo::Sdk::Raise({{"Method", "IAP"}, {"stateCode", "0"}, {"purchase", receipt}, {"productId", productId}});
}

void MyIAPManager::OnPurchaseFailed(const std::string&, const std::string& reason) {
  if (reason == "UserCancelled") {
    Marlo::Sdk::Raise({{"Method", "IAP"}, {"stateCode", "1"}, {"result", "User Purchase Cancel."}});
  } else {
    Marlo::Sdk::Raise({{"Method", "IAP"}, {"stateCode", "-1"}, {"result", reason}});
  }
}

void MyIAPManager::ConfirmPendingPurchase(const std::string& productID) {
  if (!store_ || !store_->Knows(productID)) return;
  store_->Consume(productID);
}

void MyIAPManager::ReportPendingPurchases() {
  if (!store_) return;
  for (const auto& purchase : store_->Pending()) ProcessPurchase(purchase.productId, purchase.receipt);
}
