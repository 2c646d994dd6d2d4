#pragma once
// VoiceEvent<Args...>: a list of handlers that handlers can join or leave
// from any thread: Add and Remove replace the whole list in one step (a
// short lock around the swap of a shared, never-modified list), and raising
// walks the list that was current when it began, outside the lock, so a
// handler added or removed during a call takes effect from the next call on.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

template <class... Args>
class VoiceEvent {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = std::uint64_t;

  Token Add(Handler handler) {
    const Token token = nextToken_.fetch_add(1) + 1;
    Swap([&](List& list) { list.push_back({token, handler}); });
    return token;
  }
  void Remove(Token token) {
    Swap([&](List& list) { std::erase_if(list, [&](const Entry& e) { return e.token == token; }); });
  }
  bool empty() const {
    auto list = Current();
    return !list || list->empty();
  }
  // Calls every handler, if any are attached.
  void Raise(Args... args) const {
    auto list = Current();
    if (!list) return;
    for (const Entry& entry : *list) entry.handler(args...);
  }

 private:
  struct Entry {
    Token token;
    Handler handler;
  };
  using List = std::vector<Entry>;

  std::shared_ptr<const List> Current() const {
    std::lock_guard lock(mutex_);
    return handlers_;
  }
  template <class Edit>
  void Swap(Edit&& edit) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(handlers_ ? *handlers_ : List{});
    edit(*next);
    handlers_ = std::move(next);
  }

  mutable std::mutex mutex_;
  std::shared_ptr<const List> handlers_;
  std::atomic<Token> nextToken_{0};
};
