#pragma once
// The queue of modal boot dialogs. `Push` appends a dialog; only the head of
// the queue is on screen (the template "UI/Reservation/Prefab/LocalTipsPanel"
// under the UI root, with a TipsView that finds its widgets by child name).
// A button runs its action first and then finishes the dialog, so a dialog
// pushed by an action waits behind it and comes up right after.
//
// A dialog finishes once; Pop never shows a head that is already showing; a
// showing head whose object is gone (destroyed by someone else) counts as
// finished at the next frame. Main thread only; the queue lives in the
// singleton and outlives scene changes.

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "base/SingletonComponent.h"
#include "engine/core/game_object.h"
#include "toolkit/UIButton.h"
#include "toolkit/UILabel.h"

enum class TipsState { None = 0, Start = 1, Showing = 2, Finish = 3 };

class TipsView;

// One queued dialog.
struct TipsData {
  using Action = std::function<void()>;

  std::string id;  // a label for logs ("netError"); never used for lookups
  std::string content;
  Action confirmEvent;
  Action cancelEvent;
  std::string confirmBtnText;
  std::string cancenlBtnText;
  TipsState state = TipsState::None;
  kelvo::Handle<kelvo::GameObject> go;
  kelvo::Handle<TipsView> view;

  // What the buttons do. With no confirm action the single button runs the
  // cancel action.
  void ConfirmHandler();
  void CancelHandler();
};

// The dialog's widgets: "TipsLabel", "Confirm", "Cancel" (with "Label"
// children) and "MidPos", where a single button goes.
class TipsView : public kelvo::Cloneable<TipsView> {
 public:
  TipsView() = default;
  TipsView(const TipsView&) = default;

  // Fills the widgets from `data` and wires the buttons to it.
  void Init(const std::shared_ptr<TipsData>& data);

  kelvo::Handle<kelvo::gui::UILabel> tipsContent;
  kelvo::Handle<kelvo::gui::UIButton> confirmBtn;
  kelvo::Handle<kelvo::gui::UIButton> cancelBtn;
  kelvo::Handle<kelvo::gui::UILabel> confirmBtnLabel;
  kelvo::Handle<kelvo::gui::UILabel> cancelBtnLabel;
  kelvo::Handle<kelvo::GameObject> midGo;

 private:
  void FindWidgets();
  std::weak_ptr<TipsData> data_;
};

class TipsManager : public SingletonComponent<TipsManager> {
 public:
  using Action = TipsData::Action;
  static constexpr const char* kTemplatePath = "UI/Reservation/Prefab/LocalTipsPanel";

  // Queues a dialog; empty button texts get "Confirm" and "Cancel". The first
  // dialog of an empty queue shows at once. Logs "TipsManager.Push(<id>)".
  void Push(const std::string& id, const std::string& content, Action confirmEvent, Action cancelEvent,
            const std::string& confirmBtnText, const std::string& cancenlBtnText);
  // Drops a finished head and shows the next one unless it is showing.
  void Pop();
  // Ends a dialog: marks it finished, shows the next one, destroys its
  // object. A second call does nothing.
  void Finish(const std::shared_ptr<TipsData>& data);

  const std::deque<std::shared_ptr<TipsData>>& tipsList() const { return tipsList_; }
  // Drops every dialog without running an action (tests, a full reset).
  void Clear();

 protected:
  void Initialize() override {}
  void Update() override;

 private:
  void Show(const std::shared_ptr<TipsData>& data);
  std::deque<std::shared_ptr<TipsData>> tipsList_;
};
