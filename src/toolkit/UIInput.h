#pragma once
// UIInput: a one-line text field. Pressing it selects it (the event
// camera's selection); while selected, typed text is appended (filtered by
// `validation`, at most characterLimit characters when above 0), backspace
// removes the last character and return raises onSubmit. The label shows
// the value (as "*" for passwords, without colour markup), or defaultText
// while the value is empty. onChange is raised after every change of the
// value. Main thread.

#include <string>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/delegate/multicast.h"
#include "toolkit/UICamera.h"

namespace kelvo::gui {

class UILabel;

class UIInput : public Cloneable<UIInput>, public UIEventReceiver {
 public:
  enum class InputType { Standard, Password };
  enum class Validation { None, Integer, Float, Alphanumeric };
  // The names templates and scripts use.
  static constexpr auto kInputTypeNames =
      DescribeEnum<InputType>({{"Standard", InputType::Standard}, {"Password", InputType::Password}});
  static constexpr auto kValidationNames = DescribeEnum<Validation>({{"None", Validation::None},
                                                                     {"Integer", Validation::Integer},
                                                                     {"Float", Validation::Float},
                                                                     {"Alphanumeric", Validation::Alphanumeric}});

  UIInput() = default;
  UIInput(const UIInput& other);

  std::string defaultText;
  int characterLimit = 0;
  InputType inputType = InputType::Standard;
  Validation validation = Validation::None;
  Multicast<UIInput&> onChange;
  Multicast<UIInput&> onSubmit;

  static UIInput* current();

  const std::string& value() const { return value_; }
  // Sets the value as given (filtered and cut like typed text).
  void setValue(const std::string& value);
  bool isSelected() const { return selected_; }
  UILabel* label() const;
  void setLabel(UILabel* label);

  void OnSelect(bool selected) override;
  void OnKey(const std::string& key) override;
  void ReadFields(const Fields& fields) override;

 protected:
  void Start() override { UpdateLabel(); }
  void Update() override;

 private:
  // `text` appended to `base` as far as validation and the limit allow.
  std::string Append(const std::string& base, const std::string& text) const;
  void Change(std::string value);
  void UpdateLabel();

  std::string value_;
  bool selected_ = false;
  Handle<UILabel> label_;
};

}  // namespace kelvo::gui
