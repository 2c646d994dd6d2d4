#pragma once
// Purchases. IAPManager forwards the scripts' requests to the host's channel
// SDK object (fetched with "getSDkObj" on every call); the host's store code
// answers with native events through "SDKMgr" ("ProductList", "IAP", ...).
// MyIAPManager does the same job over our store stand-in and builds the
// purchase events itself; a purchase stays pending, across restarts too,
// until ConfirmPendingPurchase. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace Marlo {
class StoreStandIn;
}

class IAPManager : public kelvo::Behaviour {
 public:
  static constexpr const char* kObjectName = "IAPManager";
  static IAPManager* Instance();

  void IAPInit(const std::string& allProductIDJson) { IAPInit(allProductIDJson, ""); }
  void IAPInit(const std::string& allProductIDJson, const std::string& googlePublicKey);
  void IAPPay(const std::string& info);
  void IAPVivoPay(const std::string& info);
  void ConsumeProduct(const std::string& jsonStr);
  void QueryPurchases();
  void RefreshLocalPurchases();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline kelvo::Handle<IAPManager> instance;
};

// Our own purchasing package's client: the store stand-in is its store.
class MyIAPManager {
 public:
  explicit MyIAPManager(std::shared_ptr<Marlo::StoreStandIn> store);

  // A JSON array of product ids; each becomes a consumable product and the
  // store's initialization answers "ProductList".
  void IAPInit(const std::string& allProductJson);
  // The purchase of a product: "IAP" with the receipt (pending), or the
  // failure event.
  void PurchaseClicked(const std::string& productID);
  // Completes the pending purchase of that product; nothing for an id the
  // store does not know.
  void ConfirmPendingPurchase(const std::string& productID);
  // The pending purchases again (the next start after a kill between pay
  // and confirm).
  void ReportPendingPurchases();
  // Cancels the next purchase (what a user does in the store's dialog).
  void CancelNextPurchase() { cancelNext_ = true; }

  // The listener side of the purchasing package.
  void OnInitialized();
  void OnInitializeFailed(const std::string& error);
  void ProcessPurchase(const std::string& productId, const std::string& receipt);
  void OnPurchaseFailed(const std::string& productId, const std::string& reason);

 private:
  std::shared_ptr<Marlo::StoreStandIn> store_;
  std::vector<std::string> productIds_;
  bool initialized_ = false;
  bool cancelNext_ = false;
};
