#pragma once
// The multiplier theme: cells whose symbol names are whole-number
// multipliers and which label themselves with stake × multiplier, and the
// reel variant that carries the board shape. Main thread.
//
// A cell does its first-activation work in Start (pooled copies are woken
// before their reel is set): it takes the board's symbol width and pitch as
// its size, sizes its background, refreshes its label and joins its reel's
// instanceSymbolCallBack so every new symbol on that reel refreshes it. A
// cell that moves to another reel (pooled copies are shared by the board)
// follows it; a destroyed cell leaves its reel's list.

#include "engine/core/enum_names.h"
#include "engine/core/object.h"
#include "engine/delegate/multicast.h"
#include "slots/SlotsCell.h"
#include "slots/SlotsReel.h"
#include "toolkit/UILabel.h"
#include "toolkit/UITexture.h"

enum class Theme2SlotsReelType {
  Type5_3 = 1,
  Type4_3 = 2,
  Type5_2 = 3,
  Type3_3 = 4,
  Type4_2 = 5,
  Type3_2 = 6,
  Type2_3 = 7,
  Type2_2 = 8,
  Type1_1 = 9
};
// The names scripts use; templates give the number.
inline constexpr auto kTheme2SlotsReelTypeNames =
    kelvo::DescribeEnum<Theme2SlotsReelType>({{"Type5_3", Theme2SlotsReelType::Type5_3},
                                              {"Type4_3", Theme2SlotsReelType::Type4_3},
                                              {"Type5_2", Theme2SlotsReelType::Type5_2},
                                              {"Type3_3", Theme2SlotsReelType::Type3_3},
                                              {"Type4_2", Theme2SlotsReelType::Type4_2},
                                              {"Type3_2", Theme2SlotsReelType::Type3_2},
                                              {"Type2_3", Theme2SlotsReelType::Type2_3},
                                              {"Type2_2", Theme2SlotsReelType::Type2_2},
                                              {"Type1_1", Theme2SlotsReelType::Type1_1}});

class Theme2SlotsReel : public SlotsReel {
 public:
  Theme2SlotsReelType reelType = Theme2SlotsReelType::Type5_3;
  int posVal = 0;
  void ReadFields(const kelvo::Fields& fields) override;
};

class Theme2SlotsCell : public SlotsCell {
 public:
  int defaultWidth = 270;
  int defaultHeight = 240;
  kelvo::Handle<kelvo::gui::UITexture> bg;
  kelvo::Handle<Theme2SlotsReel> slotsReel;
  kelvo::Handle<kelvo::gui::UILabel> winValeLabel;

  // Refreshes the amount label (`go` is not used). A symbol name that is
  // not an unsigned whole number logs and keeps the old text.
  void InitData(kelvo::GameObject* go);
  // Leaves the reel's list (also done when the cell is destroyed).
  void OnDestory();

  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void JoinReel();
  kelvo::Handle<SlotsReel> joined_;
  kelvo::Multicast<kelvo::GameObject*>::Token token_ = 0;
};
