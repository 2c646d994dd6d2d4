/*
 * Catches error and exception lines from the engine log and puts them on screen one at a time.
 * Awake subscribes LogHandler, which filters and queues a line; ShowNextLog takes the oldest
 * record, opens the window and hands its text to a LogView. isHanding_ stays true while that
 * window is up, so later errors only queue. The close button leads through WindowClosed to the
 * next record, while the clear button drops those still waiting.
 */
#include "ui/LogManager.h"

#include <SDL.h>

#include <array>
#include <iostream>

#include "engine/assets/instantiate.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "toolkit/UIButton.h"
#include "toolkit/UICamera.h"
#include "toolkit/UILabel.h"
#include "ui/IMO.h"

namespace {

constexpr std::array<const char*, 5> kIgnored = {"下载头像失败", "HeardBeatUpdate", "下载分享配置信息失败",
                                                 "AddData error", "error[TCP]send packet error"};

void SystemClipboard(const std::string& text) {
  // SDL's clipboard needs its video part running, and SDL_SetClipboardText gives 0 on success.
  // Failure is logged as a warning, a level LogHandler passes over, so a failed copy opens no
  // error window.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_SetClipboardText(text.c_str()) != 0) {
    kelvo::Log::Warning("LogView: no clipboard to copy to in this run");
  }
}

}  // namespace

void LogManager::Awake() {
  kelvo::Handle<LogManager> self = handle<LogManager>();
  listener_ =
      kelvo::Log::AddListener([self](const std::string& message, const std::string& stack, kelvo::LogType type) {
        // The listener holds a handle, not a plain pointer, so a line that arrives after the
        // manager is gone does nothing.
        if (LogManager* manager = self.get()) manager->LogHandler(message, stack, type);
      });
}

void LogManager::OnDestroy() {
  if (listener_ != 0) kelvo::Log::RemoveListener(listener_);
  listener_ = 0;
  if (kelvo::GameObject* window = window_.get()) kelvo::Object::Destroy(window);
}

void LogManager::LogHandler(const std::string& condition, const std::string& stackTrace, kelvo::LogType type) {
  // Lines raised while the window is being made are about the window itself
  // (a missing template): showing them would try to make it again.
  if (opening_) return;
  if (type != kelvo::LogType::Error && type != kelvo::LogType::Exception) return;
  for (const char* noise : kIgnored) {
    // A plain substring search: the noisy text drops the line wherever it stands in the message.
    if (condition.find(noise) != std::string::npos) return;
  }
  // The record on display has already left the queue, so with kMaxQueued at 100 one can show while
  // 100 wait; the next is dropped.
  if (queueInfos.size() >= kMaxQueued) {
    // Not through the log: this listener would hear itself.
    std::cerr << "LogManager: more than " << kMaxQueued
              << " errors wait for the window; dropped: " << condition.substr(0, 200) << "\n";
    return;
  }
  queueInfos.push_back({condition, stackTrace, type});
  if (!isHanding_) ShowNextLog();
}

void LogManager::ShowLog() {
  if (!isHanding_) ShowNextLog();
}

void LogManager::ShowNextLog() {
  if (queueInfos.empty()) return;
  const LogInfo info = std::move(queueInfos.front());
  queueInfos.pop_front();
  opening_ = true;
  kelvo::GameObject* window = OpenWindow();
  opening_ = false;
  // The record is already off the queue, so a window that does not load costs that one error; the
  // rest wait for the next error or for ShowLog.
  if (window == nullptr) {
    // opening_ is false again, so an error logged here would reach LogHandler and try the window
    // once more; hence std::cerr.
    std::cerr << "LogManager: the error window \"" << path
              << "\" does not load; dropped: " << info.condition.substr(0, 200) << "\n";
    return;
  }
  // Set before the window is filled: an error raised by the steps below then queues instead of
  // opening a second window.
  isHanding_ = true;
  window_ = window->handle<kelvo::GameObject>();
  window->transform()->setLocalScale(kelvo::Vector3(1, 1, 1));
  kelvo::GameObject::DontDestroyOnLoad(window);
  LogView* view = window->AddComponent<LogView>();
  view->SetOwner(this);
  view->SetText(std::string(kelvo::LogTypeName(info.type)) + "\n\n" + info.condition + "\n\n" + info.stackTrace);
}

kelvo::GameObject* LogManager::OpenWindow() {
  kelvo::GameObject* parent = nullptr;
  try {
    parent = IMO::ChildCamera();
  } catch (const std::exception& problem) {
    std::cerr << "LogManager: no UI to show the error window in (" << problem.what() << ")\n";
    return nullptr;
  }
  return kelvo::Instantiate(path, parent != nullptr ? parent->transform() : nullptr);
}

void LogManager::Clear() {
  queueInfos.clear();
  isHanding_ = false;
}

void LogManager::WindowClosed() {
  isHanding_ = false;
  window_ = kelvo::Handle<kelvo::GameObject>();
  ShowNextLog();
}

// ---- the window ---------------------------------------------------------------

void LogView::Awake() {
  if (kelvo::Transform* content = transform()->Find("Content")) {
    if (auto* label = content->GetComponent<kelvo::gui::UILabel>()) errorTex = label->handle<kelvo::gui::UILabel>();
  }
  const auto hook = [this](const char* name, void (LogView::*action)()) {
    kelvo::Transform* button = transform()->Find(name);
    auto* component = button != nullptr ? button->GetComponent<kelvo::gui::UIButton>() : nullptr;
    if (component == nullptr) return;
    kelvo::Handle<LogView> self = handle<LogView>();
    component->onClick.Add([self, action](kelvo::gui::UIButton&) {
      if (LogView* view = self.get()) (view->*action)();
    });
  };
  hook("CloseBtn", &LogView::OnClickClose);
  hook("ClearBtn", &LogView::OnClickClear);
  hook("ClipboardBtn", &LogView::OnClickClipboard);
}

void LogView::SetOwner(LogManager* owner) {
  owner_ = owner != nullptr ? owner->handle<LogManager>() : kelvo::Handle<LogManager>();
}

void LogView::SetText(const std::string& text) {
  // The text is kept apart from the label, so copying works even when the template has no Content
  // label.
  text_ = text;
  if (kelvo::gui::UILabel* label = errorTex.get()) label->setText(text);
}

void LogView::CloseWindow() {
  kelvo::Object::Destroy(gameObject());
  kelvo::gui::UICamera::ignoreAllEvents = false;
}

void LogView::OnClickClose() {
  CloseWindow();
  if (LogManager* owner = owner_.get()) owner->WindowClosed();
}

void LogView::OnClickClear() {
  CloseWindow();
  if (LogManager* owner = owner_.get()) owner->Clear();
}

void LogView::OnClickClipboard() {
  if (copyToClipboard) {
    copyToClipboard(text_);
  } else {
    SystemClipboard(text_);
  }
}
