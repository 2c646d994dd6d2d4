#pragma once
// The developer error window. In the developer and local-hotfix modes the
// root object makes a LogManager, which listens to every engine log line and
// shows each error or exception, one at a time, in a pop-up window (the
// template "UI/Reservation/Prefab/LogErrorWin" under the UI's child camera)
// with close, clear and copy buttons (LogView). Errors arriving while a
// window shows wait in a queue of at most 100; a few known noisy messages
// are ignored. Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/log/log.h"

namespace kelvo::gui {
class UILabel;
}

struct LogInfo {
  std::string condition;
  std::string stackTrace;
  kelvo::LogType type = kelvo::LogType::Error;
};

class LogManager : public kelvo::Behaviour {
 public:
  static constexpr const char* path = "UI/Reservation/Prefab/LogErrorWin";
  static constexpr std::size_t kMaxQueued = 100;

  void LogHandler(const std::string& condition, const std::string& stackTrace, kelvo::LogType type);
  void ShowLog();
  void ShowNextLog();
  void Clear();
  // The window closed: the next record may show.
  void WindowClosed();

  bool isHanding() const { return isHanding_; }
  std::size_t queued() const { return queueInfos.size(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  kelvo::GameObject* OpenWindow();

  std::deque<LogInfo> queueInfos;
  bool isHanding_ = false;
  bool opening_ = false;
  kelvo::Log::Token listener_ = 0;
  kelvo::Handle<kelvo::GameObject> window_;
};

// The window's component: its label and the three buttons' actions.
class LogView : public kelvo::Behaviour {
 public:
  // Where the copy button puts the text (the system clipboard when a
  // window system runs; tests and headless runs may set their own).
  static inline std::function<void(const std::string&)> copyToClipboard;

  void SetText(const std::string& text);
  const std::string& text() const { return text_; }
  void OnClickClose();
  void OnClickClear();
  void OnClickClipboard();
  void SetOwner(LogManager* owner);

 protected:
  void Awake() override;

 private:
  void CloseWindow();

  kelvo::Handle<kelvo::gui::UILabel> errorTex;
  kelvo::Handle<LogManager> owner_;
  std::string text_;
};
