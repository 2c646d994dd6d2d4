#pragma once
// UIBGAdapt: at start, shows bg2 on screens of 16:9 and wider and bg1 on
// narrower ones, hiding the other. A missing background is skipped. Main
// thread.

#include "engine/core/component.h"
#include "engine/core/game_object.h"

class UIBGAdapt : public kelvo::Cloneable<UIBGAdapt> {
 public:
  UIBGAdapt() = default;
  UIBGAdapt(const UIBGAdapt&) = default;

  kelvo::Handle<kelvo::GameObject> bg1;  // narrower than 16:9
  kelvo::Handle<kelvo::GameObject> bg2;  // 16:9 and wider

  // Applies the choice for the current screen (done at start).
  void Adapt();
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Start() override { Adapt(); }
};
