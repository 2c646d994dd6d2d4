/*
 * Shows boot dialogs one at a time from a queue. Push appends a dialog and Pop hands the head to
 * Show, which loads the template and lets TipsView fill it and wire its buttons. A press runs the
 * dialog's action and then reaches Finish, which marks the dialog, lets Pop bring up the next one
 * and destroys the old object. The state in TipsData ties these steps together: Pop drops heads in
 * state Finish and shows a head in state Start.
 */
#include "boot/TipsManager.h"

#include <exception>

#include "base/Logger.h"
#include "boot/BootWidgets.h"
#include "boot/Localizable.h"
#include "engine/core/transform.h"
#include "res/ResourceManager.h"
#include "ui/IMO.h"

namespace {

// Runs a dialog's action; one that throws is logged, and the dialog still
// finishes (a broken action must not leave the boot under a dead dialog).
void RunAction(const TipsData::Action& action, const std::string& id) {
  if (!action) return;
  try {
    action();
  } catch (const std::exception& error) {
    Logger::Error("TipsManager: the action of the dialog \"" + id + "\" failed: " + error.what());
  } catch (...) {
    Logger::Error("TipsManager: the action of the dialog \"" + id + "\" failed");
  }
}

// Finds the queue's shared pointer for a dialog known by reference, since Finish needs shared
// ownership. The loop must return right after Finish, because Finish can remove entries from the
// list being walked.
void FinishInQueue(TipsData& data) {
  if (!TipsManager::IsValid()) return;
  for (const auto& queued : TipsManager::Instance()->tipsList()) {
    if (queued.get() == &data) {
      TipsManager::Instance()->Finish(queued);
      return;
    }
  }
  data.state = TipsState::Finish;  // no longer queued (cleared): finish it alone
  if (data.go.alive()) kelvo::Object::Destroy(data.go.get());
}

}  // namespace

void TipsData::ConfirmHandler() {
  // Stops a second press from running the action again once the dialog has finished.
  if (state == TipsState::Finish) return;
  RunAction(confirmEvent ? confirmEvent : cancelEvent, id);
  FinishInQueue(*this);
}

void TipsData::CancelHandler() {
  if (state == TipsState::Finish) return;
  RunAction(cancelEvent, id);
  FinishInQueue(*this);
}

void TipsView::FindWidgets() {
  using kelvo::gui::UIButton;
  using kelvo::gui::UILabel;
  tipsContent = BootWidgets::Find<UILabel>(this, "TipsLabel");
  confirmBtn = BootWidgets::Find<UIButton>(this, "Confirm");
  cancelBtn = BootWidgets::Find<UIButton>(this, "Cancel");
  confirmBtnLabel = BootWidgets::Find<UILabel>(this, "Confirm/Label");
  cancelBtnLabel = BootWidgets::Find<UILabel>(this, "Cancel/Label");
  midGo = BootWidgets::FindObject(this, "MidPos");
}

void TipsView::Init(const std::shared_ptr<TipsData>& data) {
  FindWidgets();
  data_ = data;
  // These three widgets are required; the button labels and "MidPos" may be missing. The exception
  // is caught in Show, which logs it and finishes the dialog so that the queue moves on.
  if (!tipsContent.alive() || !confirmBtn.alive() || !cancelBtn.alive()) {
    throw std::runtime_error("the dialog template lacks \"TipsLabel\", \"Confirm\" or \"Cancel\"");
  }
  tipsContent->setText(data->content);
  if (confirmBtnLabel.alive()) confirmBtnLabel->setText(data->confirmBtnText);
  if (cancelBtnLabel.alive()) cancelBtnLabel->setText(data->cancenlBtnText);
  // The handlers hold the dialog weakly: a finished, dropped dialog's
  // button does nothing.
  std::weak_ptr<TipsData> weak = data;
  // The locked pointer keeps the dialog alive through the whole handler, even when its action
  // clears the queue that owned it.
  confirmBtn->onClick.Add([weak](kelvo::gui::UIButton&) {
    if (auto held = weak.lock()) held->ConfirmHandler();
  });
  cancelBtn->onClick.Add([weak](kelvo::gui::UIButton&) {
    if (auto held = weak.lock()) held->CancelHandler();
  });
  if (!data->confirmEvent) {
    // One centred button: it carries the cancel text and runs the cancel action.
    cancelBtn->gameObject()->SetActive(false);
    if (midGo.alive()) confirmBtn->transform()->setLocalPosition(midGo->transform()->localPosition());
  }
}

void TipsManager::Push(const std::string& id, const std::string& content, Action confirmEvent, Action cancelEvent,
                       const std::string& confirmBtnText, const std::string& cancenlBtnText) {
  Logger::Log("TipsManager.Push(" + id + "): " + content);
  auto data = std::make_shared<TipsData>();
  data->id = id;
  data->content = content;
  data->confirmEvent = std::move(confirmEvent);
  data->cancelEvent = std::move(cancelEvent);
  data->confirmBtnText = confirmBtnText.empty() ? Localizable::Confirm() : confirmBtnText;
  data->cancenlBtnText = cancenlBtnText.empty() ? Localizable::Cancel() : cancenlBtnText;
  data->state = TipsState::Start;
  tipsList_.push_back(std::move(data));
  // A size of 1 means nothing was queued before. A dialog pushed from a running action finds its
  // predecessor still in the list, so the size is 2 and it waits for the Pop in Finish.
  if (tipsList_.size() == 1) Pop();
}

void TipsManager::Pop() {
  while (!tipsList_.empty() && tipsList_.front()->state == TipsState::Finish) tipsList_.pop_front();
  // A head in state Showing is left alone, so calling Pop again is harmless. With states Finish,
  // Finish, Start, the first two are dropped and the third is shown.
  if (!tipsList_.empty() && tipsList_.front()->state == TipsState::Start) Show(tipsList_.front());
}

void TipsManager::Show(const std::shared_ptr<TipsData>& data) {
  // Set before loading, so that a Pop made during the load does not show the same dialog twice.
  data->state = TipsState::Showing;
  try {
    kelvo::GameObject* parent = IMO::UIRoot();
    kelvo::GameObject* dialog =
        Marlo::ResourceManager::LoadAndInstance(kTemplatePath, "", parent != nullptr ? parent->transform() : nullptr);
    if (dialog == nullptr) throw std::runtime_error(std::string("cannot load the dialog template ") + kTemplatePath);
    data->go = kelvo::Handle<kelvo::GameObject>(dialog);
    dialog->SetActive(true);
    TipsView* view = dialog->GetComponent<TipsView>();
    if (view == nullptr) view = dialog->AddComponent<TipsView>();
    data->view = kelvo::Handle<TipsView>(view);
    view->Init(data);
  } catch (const std::exception& error) {
    Logger::Error("TipsManager: the dialog \"" + data->id + "\" cannot be shown: " + error.what());
    // A dialog that cannot be shown gives way to the next. If the template itself does not load,
    // this repeats through Pop and Show until the queue is empty, without running an action.
    Finish(data);
  }
}

void TipsManager::Finish(const std::shared_ptr<TipsData>& data) {
  if (data->state == TipsState::Finish) return;
  const std::shared_ptr<TipsData> keep = data;  // Pop may drop the queue's reference
  // The state must change before Pop, which removes finished heads only. A dialog finished further
  // back stays queued until it reaches the front.
  keep->state = TipsState::Finish;
  Pop();
  if (keep->go.alive()) kelvo::Object::Destroy(keep->go.get());
}

void TipsManager::Clear() {
  // The list is emptied before the objects are destroyed, so no dropped dialog is still queued
  // while that happens.
  const auto dropped = std::move(tipsList_);
  tipsList_.clear();
  for (const auto& data : dropped) {
    data->state = TipsState::Finish;
    if (data->go.alive()) kelvo::Object::Destroy(data->go.get());
  }
}

// Checks the head alone, since dialogs further back have no object yet.
void TipsManager::Update() {
  // A showing dialog whose object someone else destroyed counts as finished.
  if (!tipsList_.empty() && tipsList_.front()->state == TipsState::Showing && !tipsList_.front()->go.alive()) {
    Logger::Warning("TipsManager: the dialog \"" + tipsList_.front()->id + "\" was destroyed while showing");
    Finish(tipsList_.front());
  }
}
