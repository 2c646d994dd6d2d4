#pragma once
// VoiceEvent<Args...>: a list of handlers that handlers can join or leave
// from any thread: Add and Remove swap the whole list with a
// compare-and-swap, and raising walks the list that was current when it
// began, so a handler added or removed during a call takes effect from the
// next call on.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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
    auto list = handlers_.load();
    return !list || list->empty();
  }
  // Calls every handler, if any are attached.
  void Raise(Args... args) const {
    auto list = handlers_.load();
    if (!list) return;
    for (const Entry& entry : *list) entry.handler(args...);
  }

 private:
  struct Entry {
    Token token;
    Handler handler;
  };
  using List = std::vector<Entry>;

  template <class Edit>
  void Swap(Edit&& edit) {
    std::shared_ptr<const List> current = handlers_.load();
    std::shared_ptr<const List> next;
    do {
      auto copy = std::make_shared<List>(current ? *current : List{});
      edit(*copy);
      next = std::move(copy);
    } while (!handlers_.compare_exchange_weak(current, next));
  }

  std::atomic<std::shared_ptr<const List>> handlers_;
  std::atomic<Token> nextToken_{0};
};
