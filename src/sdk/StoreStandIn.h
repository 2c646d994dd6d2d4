#pragma once
// Our stand-in for a phone's store: a product list and the purchases that
// went through but are not consumed yet. Pending purchases are kept in a
// JSON file (written with an atomic replace before a purchase is reported),
// so a purchase survives a kill between paying and consuming and is reported
// again by Pending() at the next start. Receipts carry a SHA-256 signature
// over the order made with the store's receipt key, which the game server
// checks. Main thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Marlo {

class StoreStandIn {
 public:
  struct Product {
    std::string id, price, priceCurrencyCode;
    double priceValue = 0;
  };
  struct Purchase {
    std::string orderId, productId, receipt;
  };

  StoreStandIn(std::filesystem::path file, std::string receiptKey);

  void SetProducts(std::vector<Product> products) { products_ = std::move(products); }
  const std::vector<Product>& Products() const { return products_; }
  bool Knows(const std::string& productId) const;

  // A new pending purchase of a known product, on disk before it returns;
  // nothing and `error` set otherwise.
  std::optional<Purchase> Buy(const std::string& productId, std::string& error);
  // The purchases not consumed yet, from the file.
  std::vector<Purchase> Pending() const;
  // Removes the pending purchase with this order id or, failing that, the
  // oldest of this product; false when there is none.
  bool Consume(const std::string& orderOrProductId);

  // The receipt's signature: hex SHA-256 of key + "|" + order id + "|" + product id.
  static std::string Sign(const std::string& key, const std::string& orderId, const std::string& productId);

 private:
  bool Save(const std::vector<Purchase>& pending, std::string& error) const;
  std::filesystem::path file_;
  std::string receiptKey_;
  std::vector<Product> products_;
};

}  // namespace Marlo
