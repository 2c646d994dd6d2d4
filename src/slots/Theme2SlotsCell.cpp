/*
 * Labels multiplier cells with their win amount and keeps each one subscribed to the reel it sits
 * on. Start sizes the cell, fills the label and joins the reel; from then on the reel's
 * announcements call InitData, which reads the current symbolName. Update compares the wanted reel
 * with the joined one and moves the subscription when they differ.
 */
#include "slots/Theme2SlotsCell.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "base/Logger.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "slots/SlotsController.h"
#include "slots/SlotsUtil.h"

namespace {

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
int RoundHalfToEven(float value) { return static_cast<int>(std::nearbyint(value)); }  // the default rounding mode

template <class T>
void ReadWidget(const kelvo::Fields& fields, const char* key, kelvo::Handle<T>& out) {
  // A missing object or component leaves the handle as it was.
  if (kelvo::GameObject* object = fields.Ref(key)) {
    if (auto* found = object->GetComponent<T>()) out = found->template handle<T>();
  }
}

}  // namespace

void Theme2SlotsReel::ReadFields(const kelvo::Fields& fields) {
  SlotsReel::ReadFields(fields);
  // Seeded with the current shape; a number outside the enum is logged and that shape stays.
  int type = static_cast<int>(reelType);
  if (fields.Read("reelType", type)) {
    if (const std::optional<Theme2SlotsReelType> shape = kTheme2SlotsReelTypeNames.FromNumber(type)) {
      reelType = *shape;
    } else {
      Logger::Warning(fields.where() + ": reelType " + std::to_string(type) + " is not a board shape (1 to 9)");
    }
  }
  fields.Read("posVal", posVal);
}

void Theme2SlotsCell::Start() {
  SlotsReel* reel = slotReel.get();
  SlotsController* board = reel != nullptr ? reel->controller.get() : nullptr;
  // Without a board the sizes from the fields or the defaults stay in force.
  if (board != nullptr) {
    defaultWidth = RoundHalfToEven(board->symbolWidth);
    defaultHeight = RoundHalfToEven(board->symbolSizePlusMargin);
  }
  if (kelvo::gui::UITexture* background = bg.get()) {
    background->setWidth(defaultWidth);
    background->setHeight(defaultHeight);
  }
  InitData(nullptr);
  JoinReel();
}

void Theme2SlotsCell::Update() {
  if (!(slotReel == joined_)) JoinReel();
}

void Theme2SlotsCell::JoinReel() {
  // Leaving first keeps the cell on at most one reel's list; with no new reel it ends up on none.
  OnDestory();
  SlotsReel* reel = slotReel.get();
  if (reel == nullptr) return;
  slotsReel = kelvo::Handle<SlotsReel>(reel).As<Theme2SlotsReel>();
  joined_ = slotReel;
  // The callback holds a handle, not a raw pointer, so a call that comes after the cell is gone
  // does nothing.
  const kelvo::Handle<Theme2SlotsCell> self = handle<Theme2SlotsCell>();
  token_ = reel->instanceSymbolCallBack.Add([self](kelvo::GameObject* go) {
    if (Theme2SlotsCell* cell = self.get()) cell->InitData(go);
  });
}

void Theme2SlotsCell::OnDestory() {
  // Uses joined_, since slotReel may already name the next reel. Token 0 means not subscribed,
  // which makes a second call harmless.
  if (SlotsReel* reel = joined_.get(); reel != nullptr && token_ != 0) reel->instanceSymbolCallBack.Remove(token_);
  token_ = 0;
  joined_ = nullptr;
}

void Theme2SlotsCell::OnDestroy() { OnDestory(); }

void Theme2SlotsCell::InitData(kelvo::GameObject*) {
  unsigned long long multiplier = 0;
  const char* begin = symbolName.data();
  const char* end = begin + symbolName.size();
  const auto [stop, error] = std::from_chars(begin, end, multiplier);
  // The whole name must parse: "12x" stops early, "-5" is refused, and a number too large sets the
  // error.
  if (error != std::errc() || stop != end || symbolName.empty()) {
    Logger::Error("Theme2SlotsCell: the symbol name " + QuotedName(symbolName) +
                  " is not an unsigned whole number; the label keeps its text");
    return;
  }
  kelvo::gui::UILabel* label = winValeLabel.get();
  if (label == nullptr) return;
  const float amount = SlotsData::bet * static_cast<float>(multiplier);
  // Whole-number division gives two digits per full 270 of width: an amount of 5000 shows as "5K"
  // at width 270 and "5,000" at 540.
  label->setText(SlotsUtil::GetStaticLengthCureency(amount, 2 * (defaultWidth / 270)));
}

void Theme2SlotsCell::ReadFields(const kelvo::Fields& fields) {
  SlotsCell::ReadFields(fields);
  fields.Read("defaultWidth", defaultWidth);
  fields.Read("defaultHeight", defaultHeight);
  ReadWidget(fields, "bg", bg);
  ReadWidget(fields, "winValeLabel", winValeLabel);
}
