/*
 * Prepares glyphs for dynamic fonts, using one static set of treated fonts shared by all
 * instances. ReadFields resolves font names to shared fonts, and Awake then skips those in the
 * set, records the rest and requests the characters from them. The fields must therefore be read
 * before Awake for template fonts to be covered.
 */
#include "ui/DynamicFontFix.h"

#include <set>

#include "engine/assets/asset.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "engine/core/fields.h"
#include "engine/log/log.h"

namespace {

// Weak entries, so a font freed and another made at the same address is not
// mistaken for a treated one.
using FixedSet = std::set<std::weak_ptr<const kelvo::gui::DynamicFont>, std::owner_less<>>;

FixedSet& alreadyFixed() {
  static FixedSet fonts;
  return fonts;
}

}  // namespace

void DynamicFontFix::Register() {
  if (!kelvo::ComponentRegistry::IsRegistered("DynamicFontFix")) {
    kelvo::ComponentRegistry::Register<DynamicFontFix>("DynamicFontFix");
  }
}

bool DynamicFontFix::AlreadyFixed(const kelvo::gui::DynamicFont* font) {
  for (const auto& entry : alreadyFixed()) {
    if (entry.lock().get() == font) return true;
  }
  return false;
}

void DynamicFontFix::ResetAlreadyFixed() { alreadyFixed().clear(); }

void DynamicFontFix::ReadFields(const kelvo::Fields& fields) {
  Behaviour::ReadFields(fields);
  fields.Read("fontSize", fontSize);
  std::vector<std::string> names;
  if (!fields.Read("baseFonts", names)) return;
  for (const std::string& name : names) {
    auto font = std::dynamic_pointer_cast<kelvo::gui::DynamicFont>(kelvo::gui::FontLibrary::Get(name));
    if (font == nullptr) {
      kelvo::Log::Warning(fields.where() + ": font \"" + name + "\" is not a dynamic font");
      continue;
    }
    // Appends, so fonts already in the list stay in it.
    baseFonts.push_back(std::move(font));
  }
}

void DynamicFontFix::Awake() {
  std::shared_ptr<kelvo::TextAsset> characters;
  bool characterSetRead = false;
  for (const auto& font : baseFonts) {
    if (font == nullptr || AlreadyFixed(font.get())) continue;
    // Recorded before the text is loaded, so a font counts as treated even when the character set
    // is absent.
    alreadyFixed().insert(std::weak_ptr<const kelvo::gui::DynamicFont>(font));
    // The flag, not the pointer, stops repeated loads: a failed load is not retried for each font,
    // and nothing is loaded when no font needs treatment.
    if (!characterSetRead) {
      // A build without the character set simply has nothing to prepare.
      characters = kelvo::Resources::Load<kelvo::TextAsset>(kCharacterSetResource);
      characterSetRead = true;
    }
    if (characters) font->RequestCharacters(characters->text(), fontSize);
  }
}
