/*
 * Follows JSON templates from file to live objects: building a tree with components and
 * references, placing it under a parent, cloning it and loading scenes. The fixture registers two
 * test components and points Resources at a temporary folder; tests write JSON there, instantiate
 * it and check the objects together with the captured log. Awake calls are recorded through a
 * global pointer to the fixture's vector, which shows their order and the field values at that
 * moment. An unusable document must give an error and no object, while a bad value inside a usable
 * one gives a warning and keeps the default.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/component_registry.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/resources.h"
#include "engine/core/fields.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace engine_assets_tests {
namespace {

using kelvo::GameObject;
using kelvo::Vector3;
using ::testing::ElementsAre;

// Points to the running fixture's vector between SetUp and TearDown and is null otherwise, so
// Awake has to test it.
std::vector<std::string>* awakeLog = nullptr;

// Has a number, a colour, a reference and a text, so that reading and cloning are tried on
// different kinds of field. Its Cloneable base supplies the clone hook that Plain lacks.
struct Spinner : kelvo::Cloneable<Spinner> {
  float speed = 0;
  kelvo::Color tint;
  kelvo::Handle<GameObject> target;
  std::string label;
  void ReadFields(const kelvo::Fields& fields) override {
    fields.Read("speed", speed);
    fields.Read("tint", tint);
    fields.Read("label", label);
    // A reference goes through Ref instead of Read, because the JSON holds an id that must be
    // resolved to an object.
    target = kelvo::Handle<GameObject>(fields.Ref("target"));
  }
  void Awake() override {
    // The speed in the entry proves the order of steps: a component woken before its fields were
    // read would record "speed 0".
    if (awakeLog) awakeLog->push_back(gameObject()->name() + " speed " + std::to_string(static_cast<int>(speed)));
  }
};

struct Plain : kelvo::Behaviour {};  // no Clone hook

class Templates : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The registered name is what a template writes as "type"; "Mystery" is not registered and
    // serves as the unknown one.
    kelvo::ComponentRegistry::Register<Spinner>("Spinner");
    kelvo::ComponentRegistry::Register<Plain>("Plain");
    kelvo::Resources::SetRoot(dir_.path());
    awakeLog = &awake_;
  }
  void TearDown() override {
    // The world goes down first, while awakeLog still points to the vector.
    EngineTest::TearDown();
    awakeLog = nullptr;
    kelvo::Resources::SetRoot({});
  }
  void Write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << text;
  }
  testing_support::TempDir dir_;
  std::vector<std::string> awake_;
};

// Used by the loading and the cloning test. The reference to "last" comes before the node that
// carries this id, ids appear as number and as text, and "colour" is a field that Spinner does not
// read.
const char* kPanel = R"({
  "name": "Panel", "id": 1, "layer": 5,
  "transform": {"position": [1, 2, 3], "euler": [0, 90, 0], "scale": [2, 2, 2]},
  "components": [
    {"type": "Spinner", "speed": 4, "tint": [1, 0, 0], "target": {"ref": "last"}},
    {"type": "Mystery", "power": 9},
    {"type": "Spinner", "speed": 1, "colour": "red"}
  ],
  "children": [
    {"name": "first"},
    {"name": "second", "active": false, "components": [{"type": "Spinner", "speed": 7}]},
    {"name": "third", "id": "last", "children": [{"name": "deep"}]}
  ]
})";

TEST_F(Templates, LoadsATreeWithFieldsAndOrderedChildren) {
  Write("UI/Panel.json", kPanel);
  testing_support::LogCapture log;
  GameObject* panel = kelvo::Instantiate("UI/Panel");
  ASSERT_NE(nullptr, panel);
  EXPECT_EQ("Panel", panel->name());
  EXPECT_EQ(5, panel->layer());
  kelvo::Transform* t = panel->transform();
  EXPECT_EQ(Vector3(1, 2, 3), t->localPosition());
  // The rotation is compared approximately, since converting from Euler angles rounds.
  EXPECT_TRUE(kelvo::Quaternion::Approximately(kelvo::Quaternion::Euler(0, 90, 0), t->localRotation()));
  EXPECT_EQ(Vector3(2, 2, 2), t->localScale());

  ASSERT_EQ(3, t->childCount());
  EXPECT_EQ("first", t->GetChild(0)->gameObject()->name());
  EXPECT_EQ("second", t->GetChild(1)->gameObject()->name());
  EXPECT_EQ("third", t->GetChild(2)->gameObject()->name());
  EXPECT_FALSE(t->GetChild(1)->gameObject()->activeSelf());
  EXPECT_NE(nullptr, t->Find("third/deep"));

  std::vector<Spinner*> spinners = panel->GetComponents<Spinner>();
  // Two of the three listed components remain: the unknown type is skipped, and the others keep
  // their order.
  ASSERT_EQ(2u, spinners.size());
  EXPECT_FLOAT_EQ(4.0f, spinners[0]->speed);
  // The JSON gives three numbers, and alpha becomes 1.
  EXPECT_EQ(kelvo::Color(1, 0, 0, 1), spinners[0]->tint);
  EXPECT_EQ(t->GetChild(2)->gameObject(), spinners[0]->target.get());  // a ref to a later node

  // Awake ran after every field was read; the inactive child's did not run.
  EXPECT_THAT(awake_, ElementsAre("Panel speed 4", "Panel speed 1"));
  // Counted rather than merely found, so a warning repeated for the same fault would fail.
  EXPECT_EQ(1, log.Count(kelvo::LogType::Warning, "unknown component type \"Mystery\""));
  EXPECT_EQ(1, log.Count(kelvo::LogType::Warning, "unknown field \"colour\""));
  EXPECT_EQ(0, log.Count("power"));  // a skipped component's fields are not reported again
}

TEST_F(Templates, InstantiatesUnderAParentWithLocalPlacement) {
  Write("Item.json", R"({"name": "Item", "transform": {"position": [0, 1, 0]}})");
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->setLocalPosition({10, 0, 0});
  GameObject* item = kelvo::Instantiate("Item", parent->transform());
  ASSERT_NE(nullptr, item);
  EXPECT_EQ(parent->transform(), item->transform()->parent());
  // The template's position is local: the parent at (10, 0, 0) plus (0, 1, 0) gives (10, 1, 0) in
  // the world.
  EXPECT_TRUE(Vector3::Approximately({10, 1, 0}, item->transform()->position()));
  GameObject* again = kelvo::Instantiate("Item");  // cached document, fresh objects
  ASSERT_NE(nullptr, again);
  EXPECT_NE(item, again);
}

struct BadPathCase {
  const char* path;
  const char* fileText;  // written to Bad.json when set
  const char* logged;
};

// Adds only the parameter to Templates, so each row runs with its own folder and world.
class BadTemplates : public Templates, public ::testing::WithParamInterface<BadPathCase> {};

TEST_P(BadTemplates, FailWithAnErrorAndNoObject) {
  const BadPathCase& c = GetParam();
  if (c.fileText) Write("Bad.json", c.fileText);
  // This file exists outside the root, so "../outside" has to be refused for its form and cannot
  // simply fail as not found.
  Write("../outside.json", R"({"name": "outside"})");
  testing_support::LogCapture log;
  EXPECT_EQ(nullptr, kelvo::Instantiate(std::string_view(c.path)));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, c.logged)) << log.Dump();
  // A failed template must not leave a partly built object in the scene.
  EXPECT_EQ(0, kelvo::SceneManager::GetActiveScene().rootCount());
}

// The two rows named "Bad" differ in their text: the first cannot be parsed, the second is valid
// JSON but an array.
INSTANTIATE_TEST_SUITE_P(Table, BadTemplates,
                         ::testing::Values(BadPathCase{"Missing", nullptr, "not found"},
                                           BadPathCase{"../outside", nullptr, "not a path inside"},
                                           BadPathCase{"/etc/passwd", nullptr, "not a path inside"},
                                           BadPathCase{"Bad", "{not json", "not valid JSON"},
                                           BadPathCase{"Bad", "[1, 2]", "must be a JSON object"}));

TEST_F(Templates, CloneCopiesTreeAndClonableComponents) {
  Write("UI/Panel.json", kPanel);
  GameObject* panel = kelvo::Instantiate("UI/Panel");
  ASSERT_NE(nullptr, panel);
  // Added in code, since kPanel has no such component; the copy must go without it and log a
  // single warning.
  panel->AddComponent<Plain>();
  // Drops the entries made while loading, so that only those of the copy are compared below.
  awake_.clear();
  testing_support::LogCapture log;
  GameObject* copy = kelvo::Instantiate(panel);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ("Panel(Clone)", copy->name());
  EXPECT_EQ(5, copy->layer());
  EXPECT_EQ(nullptr, copy->transform()->parent());
  EXPECT_TRUE(Vector3::Approximately(panel->transform()->position(), copy->transform()->position()));
  ASSERT_EQ(3, copy->transform()->childCount());
  EXPECT_EQ("second", copy->transform()->GetChild(1)->gameObject()->name());
  EXPECT_FALSE(copy->transform()->GetChild(1)->gameObject()->activeSelf());
  ASSERT_EQ(2u, copy->GetComponents<Spinner>().size());
  EXPECT_FLOAT_EQ(4.0f, copy->GetComponents<Spinner>()[0]->speed);
  EXPECT_NE(panel->GetComponent<Spinner>(), copy->GetComponent<Spinner>());
  EXPECT_EQ(nullptr, copy->GetComponent<Plain>());
  EXPECT_EQ(1, log.Count(kelvo::LogType::Warning, "no Clone hook"));
  // The copies woke with their speed already set. The child "second" is inactive in the copy too,
  // so its Spinner with speed 7 is not listed.
  EXPECT_THAT(awake_, ElementsAre("Panel(Clone) speed 4", "Panel(Clone) speed 1"));
  kelvo::Object::DestroyImmediate(copy);
  EXPECT_EQ(2u, panel->GetComponents<Spinner>().size());  // the original is untouched
}

TEST_F(Templates, SceneTemplatesBuildTheSceneWithReferencesAcrossRoots) {
  // A scene document lists its roots under "objects". The id "cam" belongs to another root than
  // the component referring to it, so ids must be resolved over the whole document.
  Write("Scenes/Main.json", R"({"objects": [
      {"name": "camera", "id": "cam"},
      {"name": "hud", "components": [{"type": "Spinner", "target": {"ref": "cam"}, "label": "hud"}]}]})");
  kelvo::SceneManager::RegisterSceneTemplate("Main", "Scenes/Main");
  // A scene may also be registered with an absolute file path, extension included, whereas
  // Instantiate refuses a path outside the resources folder.
  kelvo::SceneManager::RegisterSceneTemplate("Absolute", (dir_ / "Scenes/Main.json").string());
  for (const char* scene : {"Main", "Absolute"}) {
    ASSERT_TRUE(kelvo::SceneManager::LoadScene(scene));
    // The scene carries the name it was registered under, although both names lead to the same
    // file.
    EXPECT_EQ(scene, kelvo::SceneManager::GetActiveScene().name());
    EXPECT_EQ(2, kelvo::SceneManager::GetActiveScene().rootCount());
    GameObject* hud = GameObject::Find("hud");
    ASSERT_NE(nullptr, hud);
    EXPECT_EQ(GameObject::Find("camera"), hud->GetComponent<Spinner>()->target.get());
    EXPECT_EQ("hud", hud->GetComponent<Spinner>()->label);
  }
}

TEST_F(Templates, WrongKindsOfValuesWarnAndKeepDefaults) {
  testing_support::LogCapture log;
  // Built from a parsed document, so no file or path is involved. The faults are spread over the
  // object, its transform and its components, and none of them may keep the object from being
  // made.
  GameObject* object = kelvo::Instantiate(nlohmann::json::parse(R"({
      "name": "odd", "layer": "five", "extra": 1,
      "transform": {"position": "here", "spin": 3},
      "components": [{"type": "Spinner", "speed": "fast", "target": {"ref": "nobody"}}, {"speed": 1}]})"));
  ASSERT_NE(nullptr, object);
  EXPECT_EQ(0, object->layer());
  EXPECT_EQ(Vector3::zero(), object->transform()->localPosition());
  EXPECT_FLOAT_EQ(0.0f, object->GetComponent<Spinner>()->speed);
  // Each text belongs to one fault in the JSON; the last is for the component that gives a speed
  // but no type.
  for (const char* needle : {"\"layer\" must be an integer", "unknown field \"extra\"", "unknown field \"spin\"",
                             "field \"position\" has the wrong kind", "field \"speed\" has the wrong kind",
                             "unknown id nobody", "needs a \"type\""}) {
    EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, needle)) << needle << "\n" << log.Dump();
  }
}

}  // namespace
}  // namespace engine_assets_tests
