#pragma once
// DynamicFontFix: renders a fixed character set (the packaged text resource
// "NormalChina") into the glyph pages of the scene's dynamic fonts when the
// component is created, so rare characters come out whole on first display.
// Each font is treated once per run, however many of these components name
// it. Main thread; the component shares ownership of its fonts.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "toolkit/DynamicFont.h"

class DynamicFontFix : public kelvo::Cloneable<DynamicFontFix> {
 public:
  static constexpr const char* kCharacterSetResource = "NormalChina";

  // Set in the scene (template field "baseFonts": font names of FontLibrary).
  std::vector<std::shared_ptr<kelvo::gui::DynamicFont>> baseFonts;
  // The pixel size the characters are rendered at (template field "fontSize").
  int fontSize = 16;

  // Makes the component nameable in templates ("DynamicFontFix"); repeated
  // calls do nothing.
  static void Register();
  // Whether the font was already treated in this run.
  static bool AlreadyFixed(const kelvo::gui::DynamicFont* font);
  // Forgets which fonts were treated (tests).
  static void ResetAlreadyFixed();

  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Awake() override;
};
