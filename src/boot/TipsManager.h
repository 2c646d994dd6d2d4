#pragma once
// The queue of modal boot dialogs. Only Push is declared so far.

#include <functional>
#include <string>

#include "base/SingletonComponent.h"

class TipsManager : public SingletonComponent<TipsManager> {
 public:
  using Action = std::function<void()>;
  // Queues a dialog; empty button texts get "Confirm" and "Cancel".
  // Not built yet: logs "TipsManager.Push(<id>)".
  void Push(const std::string& id, const std::string& content, Action confirmEvent, Action cancelEvent,
            const std::string& confirmBtnText, const std::string& cancenlBtnText);

 protected:
  void Initialize() override {}
};
