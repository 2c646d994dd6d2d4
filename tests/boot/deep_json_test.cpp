// Content from the server (file lists, bundles, the templates and clips in
// them) may hold values nested far deeper than any real file. Refusing them
// must not copy the value into the message: the serializer recurses and
// would overflow the stack.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "boot/VersionFiles.h"
#include "engine/assets/animation_clip.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/instantiate.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "support/bundle_writer.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

// With this depth the value is 200,000 characters long, far above the 1000 a refusal may take up
// in the test below.
constexpr int kDepth = 100000;

// The brackets balance, so the text is valid JSON; a depth of 2 would give [[]]. A reader cannot
// turn it away as a syntax error and has to refuse the value itself.
std::string DeepArray() { return std::string(kDepth, '[') + std::string(kDepth, ']'); }

// A component with one reference field.
class Pointer : public kelvo::Cloneable<Pointer> {
 public:
  // The target is null when the reference finds no object, which the "template ref" case takes as
  // a refusal.
  void ReadFields(const kelvo::Fields& fields) override { target = fields.Ref("target"); }
  kelvo::GameObject* target = nullptr;
};

class DeepJsonTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The name has to equal the "type" in the "template ref" case, and has to be registered before
    // Instantiate meets it.
    kelvo::ComponentRegistry::Register<Pointer>("Pointer");
  }
  testing_support::TempDir dir_;
};

TEST_F(DeepJsonTest, ADeeplyNestedValueIsRefusedWithOneShortLine) {
  struct Case {
    const char* where;
    // Reads the content; whether anything came back, and the error text
    // (empty when it went to the log).
    std::function<bool(const std::string& deep, std::string* error)> read;
  };
  const Case cases[] = {
      {"file-list entry",
       [](const std::string& deep, std::string* error) {
         return VersionFiles::ParseFileList(R"([{"name": "a.lua", "md5": )" + deep + "}]", error).has_value();
       }},
      {"bundle index record",
       [this](const std::string& deep, std::string*) {
         const auto path = dir_.path() / "deep_bundle";
         testing_support::BundleWriter()
             .AddRawEntry("bundle.json", R"({"assets": [)" + deep + "]}")
             .OmitIndex()
             .Write(path);
         return kelvo::AssetBundle::LoadFromFile(path) != nullptr;
       }},
      {"template ref",
       [](const std::string& deep, std::string*) {
         // The parser keeps its open containers on the heap, so parsing succeeds at this depth and
         // the deep value reaches Instantiate intact.
         const nlohmann::json node = nlohmann::json::parse(
             R"({"name": "Panel", "components": [{"type": "Pointer", "target": {"ref": )" + deep + "}}]}");
         kelvo::GameObject* made = kelvo::Instantiate(node);
         const Pointer* pointer = made != nullptr ? made->GetComponent<Pointer>() : nullptr;
         // A panel may still be built around the bad reference, so a made object is no failure
         // here. Only a target that points somewhere would mean the deep ref was accepted.
         const bool refResolved = pointer != nullptr && pointer->target != nullptr;
         if (made != nullptr) kelvo::Object::DestroyImmediate(made);
         return refResolved;
       }},
      {"template id",
       [](const std::string& deep, std::string*) {
         const nlohmann::json node = nlohmann::json::parse(R"({"name": "Panel", "children": [{"name": "a", "id": )" +
                                                           deep + R"(}, {"name": "b", "id": )" + deep + "}]}");
         kelvo::GameObject* made = kelvo::Instantiate(node);
         if (made != nullptr) kelvo::Object::DestroyImmediate(made);
         // A panel with unusable ids may be made as well, so this case gives no verdict of its own
         // and rests on the checks of the message.
         return false;
       }},
      {"animation key",
       [](const std::string& deep, std::string* error) {
         return kelvo::AnimationClip::FromJson("deep", R"({"curves": [{"property": "x", "keys": [)" + deep + "]}]})",
                                               error) != nullptr;
       }},
  };
  const std::string deep = DeepArray();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    testing_support::LogCapture log;
    std::string error;
    EXPECT_FALSE(c.read(deep, &error));
    std::string said = error;
    // The reason may arrive in the error text or in the log, so both are joined. Silence fails the
    // first check below, and a message that carries the value fails the second.
    for (const auto& line : log.lines()) said += line.message + "\n";
    EXPECT_FALSE(said.empty());
    EXPECT_LT(said.size(), 1000u) << said.substr(0, 300);
  }
}

}  // namespace
