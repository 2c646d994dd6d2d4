#include "sdk/StoreStandIn.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include "engine/fs/fs.h"
#include "engine/log/log.h"

namespace Marlo {

namespace {

constexpr std::size_t kMaxFileBytes = 4 << 20;

std::string Hex(const unsigned char* bytes, unsigned length) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

}  // namespace

StoreStandIn::StoreStandIn(std::filesystem::path file, std::string receiptKey)
    : file_(std::move(file)), receiptKey_(std::move(receiptKey)) {}

bool StoreStandIn::Knows(const std::string& productId) const {
  for (const Product& product : products_) {
    if (product.id == productId) return true;
  }
  return false;
}

std::string StoreStandIn::Sign(const std::string& key, const std::string& orderId, const std::string& productId) {
  const std::string text = key + "|" + orderId + "|" + productId;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  return Hex(digest, length);
}

std::optional<StoreStandIn::Purchase> StoreStandIn::Buy(const std::string& productId, std::string& error) {
  if (!Knows(productId)) {
    error = "ItemUnavailable";
    return std::nullopt;
  }
  std::vector<Purchase> pending = Pending();
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  Purchase purchase;
  purchase.orderId = "order-" + std::to_string(now) + "-" + std::to_string(pending.size() + 1);
  purchase.productId = productId;
  purchase.receipt = nlohmann::json{{"orderId", purchase.orderId},
                                    {"productId", productId},
                                    {"purchaseTime", now},
                                    {"signature", Sign(receiptKey_, purchase.orderId, productId)}}
                         .dump();
  pending.push_back(purchase);
  if (!Save(pending, error)) return std::nullopt;
  return purchase;
}

std::vector<StoreStandIn::Purchase> StoreStandIn::Pending() const {
  std::vector<Purchase> pending;
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(file_, ignored)) return pending;
  if (std::filesystem::file_size(file_, ignored) > kMaxFileBytes) {
    kelvo::Log::Error("StoreStandIn: " + file_.string() + " is too large; no pending purchases read");
    return pending;
  }
  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json stored = nlohmann::json::parse(text.str(), nullptr, false);
  if (!stored.is_array()) {
    kelvo::Log::Error("StoreStandIn: " + file_.string() + " is not a list of purchases; it is kept untouched");
    return pending;
  }
  for (const nlohmann::json& entry : stored) {
    if (!entry.is_object()) continue;
    pending.push_back({entry.value("orderId", ""), entry.value("productId", ""), entry.value("receipt", "")});
  }
  return pending;
}

bool StoreStandIn::Consume(const std::string& orderOrProductId) {
  std::vector<Purchase> pending = Pending();
  auto found =
      std::find_if(pending.begin(), pending.end(), [&](const Purchase& p) { return p.orderId == orderOrProductId; });
  if (found == pending.end()) {
    found = std::find_if(pending.begin(), pending.end(),
                         [&](const Purchase& p) { return p.productId == orderOrProductId; });
  }
  if (found == pending.end()) return false;
  pending.erase(found);
  std::string error;
  if (!Save(pending, error)) {
    kelvo::Log::Error("StoreStandIn: the consumed purchase stays pending: " + error);
    return false;
  }
  return true;
}

bool StoreStandIn::Save(const std::vector<Purchase>& pending, std::string& error) const {
  nlohmann::json list = nlohmann::json::array();
  for (const Purchase& p : pending) {
    list.push_back({{"orderId", p.orderId}, {"productId", p.productId}, {"receipt", p.receipt}});
  }
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  return kelvo::fs::AtomicReplace(file_, list.dump(), &error);
}

}  // namespace Marlo
