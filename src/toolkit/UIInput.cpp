/*
 * Edits one line of text from key input. While the input is selected, typed characters are polled
 * in Update and filtered by Append, and backspace and return arrive through OnKey. Typing,
 * backspace and setValue all end in Change, which stores the value, refreshes the label and then
 * tells listeners, with current() naming this input during the call. Reading fields writes the
 * value directly, with no filter, label refresh or callback.
 */
#include "toolkit/UIInput.h"

#include "engine/core/fields.h"
#include "engine/input/input.h"
#include "toolkit/UILabel.h"

namespace kelvo::gui {
namespace {

Handle<UIInput>& currentInput() {
  static Handle<UIInput> input;
  return input;
}

// Byte length of the UTF-8 sequence starting with `lead` (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::size_t CountCharacters(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += SequenceLength(static_cast<unsigned char>(text[i]))) ++count;
  return count;
}

}  // namespace

// The label handle is not copied, so a clone looks for a label among its own children instead of
// writing to the original's.
UIInput::UIInput(const UIInput& other)
    : Cloneable<UIInput>(other),
      UIEventReceiver(other),
      defaultText(other.defaultText),
      characterLimit(other.characterLimit),
      inputType(other.inputType),
      validation(other.validation),
      value_(other.value_) {}

UIInput* UIInput::current() { return currentInput().get(); }

UILabel* UIInput::label() const {
  if (UILabel* given = label_.get()) return given;
  return GetComponentInChildren<UILabel>(true);
}

void UIInput::setLabel(UILabel* label) {
  label_ = label != nullptr ? label->handle<UILabel>() : Handle<UILabel>();
  UpdateLabel();
}

// Only text is filtered; base is kept as it is. A refused character is skipped and the rest still
// tried: with Float, appending "1.2.3" to nothing gives "1.23".
std::string UIInput::Append(const std::string& base, const std::string& text) const {
  std::string out = base;
  std::size_t characters = CountCharacters(base);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    const std::string ch = text.substr(i, length);
    i += length;
    if (ch == "\n" || ch == "\r" || ch == "\t") continue;  // one line
    if (characterLimit > 0 && characters >= static_cast<std::size_t>(characterLimit)) break;
    // A multi-byte character becomes '\0' here, which every validation but None refuses.
    const char c = ch.size() == 1 ? ch[0] : '\0';
    bool ok = true;
    switch (validation) {
      case Validation::None:
        break;
      case Validation::Integer:
        ok = (c >= '0' && c <= '9') || (c == '-' && out.empty());
        break;
      case Validation::Float:
        ok = (c >= '0' && c <= '9') || (c == '-' && out.empty()) || (c == '.' && out.find('.') == std::string::npos);
        break;
      case Validation::Alphanumeric:
        ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        break;
    }
    if (!ok) continue;
    out += ch;
    ++characters;
  }
  return out;
}

void UIInput::Change(std::string value) {
  // An equal value ends here, so a listener that sets the same value again causes no endless
  // recursion.
  if (value == value_) return;
  value_ = std::move(value);
  UpdateLabel();
  // Kept and restored because a listener may change another input, and that nested call must not
  // leave current() wrong for the outer one.
  Handle<UIInput> previous = currentInput();
  currentInput() = handle<UIInput>();
  onChange(*this);
  currentInput() = previous;
}

void UIInput::setValue(const std::string& value) { Change(Append(std::string(), value)); }

void UIInput::UpdateLabel() {
  UILabel* target = label();
  if (target == nullptr) return;
  target->supportEncoding = false;  // typed brackets are text, not colour tags
  // Tested before the password case, so the default text is shown unmasked.
  if (value_.empty() && !selected_) {
    target->setText(defaultText);
  } else if (inputType == InputType::Password) {
    target->setText(std::string(CountCharacters(value_), '*'));
  } else {
    target->setText(value_);
  }
  target->MarkAsChanged();
}

void UIInput::OnSelect(bool selected) {
  // A disabled input ignores selection and so takes no keys.
  selected_ = selected && isActiveAndEnabled();
  UpdateLabel();
}

void UIInput::OnKey(const std::string& key) {
  if (!selected_) return;
  if (key == "backspace" && !value_.empty()) {
    // Steps back over UTF-8 continuation bytes to remove a whole character: in "aé" (3 bytes)
    // start goes from 2 to 1, leaving "a".
    std::size_t start = value_.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(value_[start]) & 0xC0) == 0x80) --start;
    Change(value_.substr(0, start));
  } else if (key == "return") {
    Handle<UIInput> previous = currentInput();
    currentInput() = handle<UIInput>();
    onSubmit(*this);
    currentInput() = previous;
  }
}

void UIInput::Update() {
  if (!selected_) return;
  const std::string& typed = Input::inputString();
  if (!typed.empty()) Change(Append(value_, typed));
}

void UIInput::ReadFields(const Fields& fields) {
  fields.Read("value", value_);
  fields.Read("defaultText", defaultText);
  fields.Read("characterLimit", characterLimit);
  fields.ReadEnum("inputType", kInputTypeNames, inputType);
  fields.ReadEnum("validation", kValidationNames, validation);
  if (GameObject* target = fields.Ref("label")) {
    if (UILabel* component = target->GetComponent<UILabel>()) label_ = component->handle<UILabel>();
  }
}

}  // namespace kelvo::gui
