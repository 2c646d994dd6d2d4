#pragma once
// Multicast delegates: listeners are called in subscription order and removed
// by the token Add returned. A call works on the list as it was when the call
// began, so listeners may add or remove entries (themselves included) while
// they run without disturbing the walk.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kelvo {

template <class... Args>
class Multicast {
 public:
  using Function = std::function<void(Args...)>;
  using Token = std::uint64_t;

  Token Add(Function fn) {
    auto next = std::make_shared<List>(entries_ ? *entries_ : List{});
    const Token token = ++lastToken_;
    next->push_back({token, std::move(fn)});
    entries_ = std::move(next);
    return token;
  }

  // Returns whether the token was subscribed.
  bool Remove(Token token) {
    if (!entries_) return false;
    auto next = std::make_shared<List>();
    next->reserve(entries_->size());
    bool found = false;
    for (const auto& entry : *entries_) {
      if (entry.token == token) {
        found = true;
      } else {
        next->push_back(entry);
      }
    }
    if (found) entries_ = std::move(next);
    return found;
  }

  void Clear() { entries_.reset(); }
  bool empty() const { return !entries_ || entries_->empty(); }
  std::size_t size() const { return entries_ ? entries_->size() : 0; }
  explicit operator bool() const { return !empty(); }

  // Calls every listener subscribed when the call began.
  void operator()(Args... args) const {
    const std::shared_ptr<const List> snapshot = entries_;
    if (!snapshot) return;
    for (const auto& entry : *snapshot) entry.fn(args...);
  }
  void Invoke(Args... args) const { (*this)(args...); }

  // Visits (token, function) of every entry as the list is now; for finding
  // a listener by what it wraps (the script binding tells its own entries).
  template <class Visit>
  void ForEach(Visit&& visit) const {
    const std::shared_ptr<const List> snapshot = entries_;
    if (!snapshot) return;
    for (const auto& entry : *snapshot) visit(entry.token, entry.fn);
  }

 private:
  struct Entry {
    Token token;
    Function fn;
  };
  using List = std::vector<Entry>;
  std::shared_ptr<const List> entries_;
  Token lastToken_ = 0;
};

}  // namespace kelvo
