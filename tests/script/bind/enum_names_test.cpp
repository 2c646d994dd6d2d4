// Each enumeration is named once: the names a template gives a component's
// field, the script table of the same name and the property's setter all
// come from one description. Every row checks that the three agree, that an
// unknown name in a template warns and leaves the field, and that a number
// outside the enumeration is refused.

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Logger.h"
#include "engine/app/application.h"
#include "engine/assets/animation_clip.h"
#include "engine/assets/instantiate.h"
#include "engine/core/enum_names.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "lua_vm.h"
#include "script/bind/LuaBind.h"
#include "slots/SlotsData.h"
#include "slots/Theme2SlotsCell.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "toolkit/UIGrid.h"
#include "toolkit/UIInput.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIProgressBar.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UISprite.h"
#include "toolkit/UITable.h"
#include "toolkit/UIToolkit.h"
#include "toolkit/UITweener.h"
#include "toolkit/UIWidget.h"
#include "ui/GuideMask.h"

namespace {

using Entries = std::vector<std::pair<std::string, long long>>;

// The enumerations are different types, but the rows need one common list. Each value is therefore
// cast to its underlying type and then widened to long long; E and N are deduced from the table
// passed in.
template <class E, std::size_t N>
Entries EntriesOf(const kelvo::EnumNames<E, N>& names) {
  Entries entries;
  for (const auto& entry : names.entries) {
    entries.emplace_back(entry.name, static_cast<long long>(static_cast<std::underlying_type_t<E>>(entry.value)));
  }
  return entries;
}

// The last three fields are null together for a table that no component field uses. Such a row may
// only go to tests that read the table and the names, since Make and Property build JSON and Lua
// text from the other fields.
struct EnumRow {
  const char* table;      // the script table
  Entries names;          // the description
  const char* component;  // the component whose field it is (null: a table alone)
  const char* field;      // the template's field name
  const char* property;   // the script property
};

// Test names may hold only letters, digits and underscores, so "UIWidget.Pivot" becomes
// "UIWidget_Pivot". The results must stay distinct within one list.
std::string PrintRow(const testing::TestParamInfo<EnumRow>& info) {
  std::string name = info.param.table;
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return name;
}

using namespace kelvo::gui;  // NOLINT: the toolkit's class names read best bare here

// The field and the property are listed apart because they can differ: the sprite's type is
// "spriteType" in a template, where "type" already names the component, but "type" in a script.
// The tweener's enumerations are reached through TweenAlpha, and the clipping table is named after
// UIDrawCall although the field is the panel's.
const EnumRow kRows[] = {
    {"UIWidget.Pivot", EntriesOf(UIWidget::kPivotNames), "UIWidget", "pivot", "pivot"},
    {"UIWidget.AspectRatioSource", EntriesOf(UIWidget::kAspectRatioSourceNames), "UIWidget", "keepAspectRatio",
     "keepAspectRatio"},
    {"UILabel.Effect", EntriesOf(UILabel::kEffectNames), "UILabel", "effectStyle", "effectStyle"},
    {"UILabel.Overflow", EntriesOf(UILabel::kOverflowNames), "UILabel", "overflowMethod", "overflowMethod"},
    {"UILabel.Alignment", EntriesOf(UILabel::kAlignmentNames), "UILabel", "alignment", "alignment"},
    {"UISprite.Type", EntriesOf(UISprite::kTypeNames), "UISprite", "spriteType", "type"},
    {"UISprite.Flip", EntriesOf(UISprite::kFlipNames), "UISprite", "flip", "flip"},
    {"UISprite.FillDirection", EntriesOf(UISprite::kFillDirectionNames), "UISprite", "fillDirection", "fillDirection"},
    {"UIProgressBar.FillDirection", EntriesOf(UIProgressBar::kFillDirectionNames), "UIProgressBar", "fillDirection",
     "fillDirection"},
    {"UIInput.InputType", EntriesOf(UIInput::kInputTypeNames), "UIInput", "inputType", "inputType"},
    {"UIInput.Validation", EntriesOf(UIInput::kValidationNames), "UIInput", "validation", "validation"},
    {"UIScrollView.Movement", EntriesOf(UIScrollView::kMovementNames), "UIScrollView", "movement", "movement"},
    {"UIScrollView.DragEffect", EntriesOf(UIScrollView::kDragEffectNames), "UIScrollView", "dragEffect", "dragEffect"},
    {"UIGrid.Arrangement", EntriesOf(UIGrid::kArrangementNames), "UIGrid", "arrangement", "arrangement"},
    {"UIGrid.Sorting", EntriesOf(UIGrid::kSortingNames), "UIGrid", "sorting", "sorting"},
    {"UITable.Direction", EntriesOf(UITable::kDirectionNames), "UITable", "direction", "direction"},
    {"UITable.Sorting", EntriesOf(UITable::kSortingNames), "UITable", "sorting", "sorting"},
    {"UITweener.Style", EntriesOf(UITweener::kStyleNames), "TweenAlpha", "style", "style"},
    {"UITweener.Method", EntriesOf(UITweener::kMethodNames), "TweenAlpha", "method", "method"},
    {"UIPanel.RenderQueue", EntriesOf(UIPanel::kRenderQueueNames), "UIPanel", "renderQueue", "renderQueue"},
    {"UIDrawCall.Clipping", EntriesOf(UIPanel::kClippingNames), "UIPanel", "clipping", "clipping"},
    {"UIRoot.Scaling", EntriesOf(UIRoot::kScalingNames), "UIRoot", "scalingStyle", "scalingStyle"},
    {"CameraClearFlags", EntriesOf(kelvo::kCameraClearFlagsNames), "Camera", "clearFlags", "clearFlags"},
    {"SpinType", EntriesOf(kSpinTypeNames), "SlotsController", "spinType", "spinType"},
    {"SlotsDirection", EntriesOf(kSlotsDirectionNames), "SlotsController", "slotsDirection", "slotsDirection"},
};
// Tables without a component field that templates name: templates give the
// reel type as its number (below), clips name the wrap mode (the clip
// reader's tests), the rest are read-only or taken as arguments.
const EnumRow kScriptOnlyRows[] = {
    {"Theme2SlotsReelType", EntriesOf(kTheme2SlotsReelTypeNames), nullptr, nullptr, nullptr},
    {"WrapMode", EntriesOf(kelvo::kWrapModeNames), nullptr, nullptr, nullptr},
    {"LogLevel", EntriesOf(kLogLevelNames), nullptr, nullptr, nullptr},
    {"MaskType", EntriesOf(kMaskTypeNames), nullptr, nullptr, nullptr},
    {"NetworkReachability", EntriesOf(kelvo::kNetworkReachabilityNames), nullptr, nullptr, nullptr},
    {"Platform", EntriesOf(kelvo::kPlatformNames), nullptr, nullptr, nullptr},
    {"ScreenOrientation", EntriesOf(kelvo::kScreenOrientationNames), nullptr, nullptr, nullptr},
};

// A script VM beside the engine, and one object made from a template whose
// one component (the row's `component`) has the given fields; the scripts
// see it as `made`.
template <class Row>
class EnumWorld : public testing_support::EngineTest, public testing::WithParamInterface<Row> {
 protected:
  // Make refers to components by their type name, so the toolkit and slots classes are registered
  // before any test body instantiates one.
  void SetUp() override {
    EngineTest::SetUp();
    RegisterToolkitComponents();
    RegisterSlotsComponents();
  }
  // The VM can still hold engine objects such as `made`, so it is closed while the engine stands.
  // The later destructor of vm_ finds a null state and does nothing.
  void TearDown() override {
    vm_.Close();
    EngineTest::TearDown();
  }
  // Gives false when the object could not be made or handed to the VM. Each call makes a new
  // object and points the global `made` at it, so Property then reads the newest one.
  bool Make(const nlohmann::json& fields) {
    nlohmann::json component = fields;
    component["type"] = this->GetParam().component;
    // The JSON library turns a list of pairs that start with a string into an object, and
    // {component} into an array of one.
    kelvo::GameObject* made = kelvo::Instantiate(nlohmann::json{{"name", "Made"}, {"components", {component}}});
    if (made == nullptr || !LuaFramework::bind::PushObject(vm_.L(), std::any(made))) return false;
    // lua_setglobal pops the value that PushObject left, so the stack is level again.
    lua_setglobal(vm_.L(), "made");
    return true;
  }
  // The component's property as the scripts read it.
  std::string Property() {
    const Row& row = this->GetParam();
    return vm_.Run(std::string("return made:GetComponent('") + row.component + "')." + row.property);
  }

  bind_test::LuaVm vm_;
};

using EnumScriptTables = EnumWorld<EnumRow>;

TEST_P(EnumScriptTables, HoldExactlyTheDescribedNames) {
  const EnumRow& row = GetParam();
  // Every described name must be in the script table with its number, and the count below must
  // match. Together they also rule out an extra name in the table, which the loop alone would not
  // notice.
  for (const auto& [name, number] : row.names) {
    EXPECT_EQ(vm_.Run(std::string("return ") + row.table + "." + name), std::to_string(number)) << name;
  }
  EXPECT_EQ(vm_.Run(std::string("local n = 0; for _ in pairs(") + row.table + ") do n = n + 1 end; return n"),
            std::to_string(row.names.size()));
}

INSTANTIATE_TEST_SUITE_P(ComponentFields, EnumScriptTables, testing::ValuesIn(kRows), PrintRow);
// The null component fields do no harm here, as this test uses only the table and the names.
INSTANTIATE_TEST_SUITE_P(ScriptOnly, EnumScriptTables, testing::ValuesIn(kScriptOnlyRows), PrintRow);

class EnumNameTables : public EnumWorld<EnumRow> {
 protected:
  // ASSERT_TRUE can stand only in a function that returns void, so the bool result of Make is
  // wrapped here.
  void MakeOrFail(const nlohmann::json& fields) { ASSERT_TRUE(Make(fields)) << GetParam().component; }
};

// Template names are read when an object is made, so each name gets an object of its own.
TEST_P(EnumNameTables, EveryNameInATemplateReadsAsTheScriptTablesValue) {
  const EnumRow& row = GetParam();
  testing_support::LogCapture log;
  for (const auto& [name, number] : row.names) {
    MakeOrFail({{row.field, name}});
    EXPECT_EQ(Property(), std::to_string(number)) << name;
    // The comparison is made inside Lua as well, because Run turns results into text: the number 1
    // and the string "1" would look alike above, but == tells them apart.
    EXPECT_EQ(vm_.Run(std::string("return made:GetComponent('") + row.component + "')." + row.property +
                      " == " + row.table + "." + name),
              "true")
        << name;
  }
  EXPECT_FALSE(log.Contains("unknown")) << log.Dump();
}

TEST_P(EnumNameTables, AnUnknownNameInATemplateWarnsAndLeavesTheField) {
  const EnumRow& row = GetParam();
  MakeOrFail(nlohmann::json::object());
  // This is what the field holds when the template does not mention it. The object made from the
  // unknown name must read the same.
  const std::string untouched = Property();
  // The capture starts after the plain object is made, so only the messages of the second one are
  // searched.
  testing_support::LogCapture log;
  MakeOrFail({{row.field, "Sideways"}});
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, std::string("unknown ") + row.field + " \"Sideways\""))
      << log.Dump();
  EXPECT_EQ(Property(), untouched);
}

TEST_P(EnumNameTables, TheSetterTakesEveryTableValueAndRefusesOthers) {
  const EnumRow& row = GetParam();
  MakeOrFail(nlohmann::json::object());
  const std::string component = std::string("made:GetComponent('") + row.component + "')";
  for (const auto& [name, number] : row.names) {
    // The write and the read back share one chunk, so a refused write shows up as an error text in
    // place of the number.
    EXPECT_EQ(vm_.Run("local c = " + component + "; c." + row.property + " = " + row.table + "." + name +
                      "; return c." + row.property),
              std::to_string(number))
        << name;
  }
  // After the loop the property holds the last value of the table, and the refused 9999 must leave
  // exactly that.
  const std::string before = Property();
  const std::string refused = vm_.Run("local c = " + component + "; c." + row.property + " = 9999");
  EXPECT_NE(refused.find("no such value: 9999"), std::string::npos) << refused;
  EXPECT_EQ(Property(), before);
}

INSTANTIATE_TEST_SUITE_P(ComponentFields, EnumNameTables, testing::ValuesIn(kRows), PrintRow);

// Fields templates may give as the enumerator's number: a described number
// is taken, any other warns and leaves the field.
struct NumberRow {
  const char* component;
  const char* field;
  const char* property;
  int taken;
  // A number the enumeration does not describe, such as 10 for the reel type, whose row takes 9.
  int refused;
};

class EnumNumbersInTemplates : public EnumWorld<NumberRow> {
 protected:
  // An object that could not be made gives a text that no number matches, so the comparison with
  // the taken number fails with a readable reason.
  std::string Read(const nlohmann::json& fields) { return Make(fields) ? Property() : "not made"; }
};

TEST_P(EnumNumbersInTemplates, ADescribedNumberIsTakenAnyOtherWarns) {
  const NumberRow& row = GetParam();
  EXPECT_EQ(Read({{row.field, row.taken}}), std::to_string(row.taken));
  // Read makes a new object each time, so this is the default and not the number taken just
  // before.
  const std::string untouched = Read(nlohmann::json::object());
  testing_support::LogCapture log;
  EXPECT_EQ(Read({{row.field, row.refused}}), untouched);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, row.field)) << log.Dump();
}

// The tests are named by the field alone, so two rows with the same field would clash.
INSTANTIATE_TEST_SUITE_P(ComponentFields, EnumNumbersInTemplates,
                         testing::Values(NumberRow{"UIPanel", "renderQueue", "renderQueue", 2, 7},
                                         NumberRow{"Theme2SlotsReel", "reelType", "reelType", 9, 10}),
                         [](const testing::TestParamInfo<NumberRow>& info) { return std::string(info.param.field); });

}  // namespace
