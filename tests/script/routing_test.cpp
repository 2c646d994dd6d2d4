// Routing of native reports and input to callback ids (NativeModule,
// InputModule), with deliveries that register, remove and nest.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/input/input.h"
#include "script/InputModule.h"
#include "script/NativeModule.h"
#include "support/engine_world.h"
#include "support/log_capture.h"

namespace script_testing {
namespace {

using Marlo::InputModule;
using Marlo::NativeModule;

// Records every (id, first argument) that reaches CallBackNotify and runs an
// optional reaction inside the delivery.
class RoutingTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    token = NativeModule::CallBackNotify.Add([this](const std::string& id, const std::vector<std::any>& args) {
      std::string first;
      if (!args.empty()) {
        if (const auto* text = std::any_cast<std::string>(&args[0])) first = *text;
        if (const auto* value = std::any_cast<float>(&args[0])) first = std::to_string(*value).substr(0, 4);
      }
      heard.push_back(id + (args.empty() ? "" : "=" + first));
      if (reaction) reaction(id);
    });
  }
  void TearDown() override {
    NativeModule::CallBackNotify.Remove(token);
    EngineTest::TearDown();
  }

  NativeModule native;
  std::vector<std::string> heard;
  std::function<void(const std::string&)> reaction;
  testing_support::LogCapture log;
  kelvo::Multicast<>::Token token = 0;
};

TEST_F(RoutingTest, EveryIdOfTheTypeHearsTheMessageInRegistrationOrder) {
  // "b" is registered before "a" so that delivery in sorted order would fail the test.
  native.RegisterOperationType("OnFBLogin", "b");
  native.RegisterOperationType("OnFBLogin", "a");
  native.RegisterOperationType("Pay", "c");
  const std::string json = R"({"Method":"OnFBLogin","token":"t"})";
  // With a single argument the type is taken from the "Method" key, and the ids receive the whole
  // JSON text, not just a part of it.
  native.NotifyHandle(json);
  EXPECT_EQ(heard, (std::vector<std::string>{"b=" + json, "a=" + json}));
}

TEST_F(RoutingTest, MessagesWithoutMethodOrRegistrationsDoNothing) {
  native.RegisterOperationType("Pay", "c");
  native.NotifyHandle(R"({"other":1})");
  native.NotifyHandle(R"({"Method":"Unknown"})");
  native.NotifyHandle("", std::any(std::string("voice")));
  native.NotifyHandle("Pay", std::any());
  EXPECT_TRUE(heard.empty());
  EXPECT_THROW(native.NotifyHandle("not json"), std::invalid_argument);
  EXPECT_THROW(native.NotifyHandle("[1,2]"), std::invalid_argument);
  // The error names no part of the payload (it may carry tokens).
  try {
    native.NotifyHandle(R"({"Method":"OnFBLogin","token":"secret-token")");
    FAIL() << "a cut JSON object was taken";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()).find("secret-token"), std::string::npos) << error.what();
  }
  // A "Method" that is no name is dropped with a short warning.
  native.NotifyHandle(R"({"Method": [[[["deep"]]]], "token": "secret-token"})");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "\"Method\" of a native event is an array")) << log.Dump();
  EXPECT_FALSE(log.Contains("secret-token"));
  native.NotifyHandle("Pay", std::any(std::string("receipt")));
  EXPECT_EQ(heard, (std::vector<std::string>{"c=receipt"}));
}

TEST_F(RoutingTest, DuplicateAndUnknownIdsOnlyWarn) {
  native.RegisterOperationType("OnFBLogin", "a");
  native.RegisterOperationType("OnFBLogin", "a");
  native.RemoveOperationType("OnFBLogin", "zz");
  native.RemoveOperationType("Nope", "a");
  EXPECT_EQ(log.Count(kelvo::LogType::Warning,
                      "[NativeToolKitMoudle.RegisterOperationType]  the type(OnFBLogin) repreat the id(a)!"),
            1)
      << log.Dump();
  EXPECT_EQ(log.Count(kelvo::LogType::Warning,
                      "[NativeToolKitMoudle.RemoveOperationType] can not found the type(OnFBLogin) or the id(zz)!"),
            1);
  EXPECT_EQ(log.Count(kelvo::LogType::Warning, "can not found the type(Nope) or the id(a)!"), 1);
  // The repeated registration left a single entry. at() would throw if the type were missing, so
  // the later check also shows that removing the last id keeps the key.
  EXPECT_EQ(native.Registrations().at("OnFBLogin"), std::vector<std::string>{"a"});
  native.RemoveOperationType("OnFBLogin", "a");
  EXPECT_TRUE(native.Registrations().at("OnFBLogin").empty());  // the type keeps its empty list
}

// The list starts as a, b. While "1" is delivered, adding new and removing a are parked, so b
// still hears it and new does not. Afterwards the list is b, new, and those two hear "2".
TEST_F(RoutingTest, ChangesDuringADeliveryApplyAfterIt) {
  native.RegisterOperationType("T", "a");
  native.RegisterOperationType("T", "b");
  reaction = [this](const std::string& id) {
    if (id == "a") {
      native.RegisterOperationType("T", "new");  // not for this message
      native.RemoveOperationType("T", "a");      // a finishes this delivery
    }
  };
  native.NotifyHandle("T", std::any(std::string("1")));
  reaction = nullptr;
  native.NotifyHandle("T", std::any(std::string("2")));
  EXPECT_EQ(heard, (std::vector<std::string>{"a=1", "b=1", "b=2", "new=2"}));
}

TEST_F(RoutingTest, ParkedChangesKeepTheirOrder) {
  native.RegisterOperationType("T", "a");
  reaction = [this](const std::string&) {
    native.RemoveOperationType("T", "x");  // not there yet: warns when applied...
    native.RegisterOperationType("T", "x");
    native.RemoveOperationType("T", "a");
    native.RegisterOperationType("T", "a");  // ...and a is back at the end
  };
  native.NotifyHandle("T", std::any(std::string("1")));
  EXPECT_EQ(native.Registrations().at("T"), (std::vector<std::string>{"x", "a"}));
  EXPECT_EQ(log.Count(kelvo::LogType::Warning, "or the id(x)!"), 1) << log.Dump();
}

// A list of changes made during a delivery ends as the same list made
// outside one: every change is kept, in order, repeats included.
TEST_F(RoutingTest, ParkedChangesEndAsTheSameChangesMadeOutsideADelivery) {
  struct Change {
    bool add;
    const char* id;
  };
  struct Case {
    const char* name;
    std::vector<Change> changes;
    std::vector<std::string> expected;  // ids of "T" afterwards (it starts with host, a)
  };
  const Case cases[] = {
      {"register, remove, register", {{true, "x"}, {false, "x"}, {true, "x"}}, {"host", "a", "x"}},
      {"remove, register, remove", {{false, "a"}, {true, "a"}, {false, "a"}}, {"host"}},
      {"register twice", {{true, "x"}, {true, "x"}}, {"host", "a", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto apply = [&c](NativeModule& module) {
      for (const Change& change : c.changes) {
        if (change.add) {
          module.RegisterOperationType("T", change.id);
        } else {
          module.RemoveOperationType("T", change.id);
        }
      }
    };
    NativeModule outside;
    outside.RegisterOperationType("T", "host");
    outside.RegisterOperationType("T", "a");
    apply(outside);
    NativeModule during;
    during.RegisterOperationType("T", "host");
    during.RegisterOperationType("T", "a");
    reaction = [&](const std::string& id) {
      if (id == "host") apply(during);
    };
    during.NotifyHandle("T", std::any(std::string("1")));
    reaction = nullptr;
    EXPECT_EQ(outside.Registrations().at("T"), c.expected);
    EXPECT_EQ(during.Registrations().at("T"), c.expected);
  }
}

TEST_F(RoutingTest, NestedDeliveriesApplyChangesWhenTheOutermostEnds) {
  native.RegisterOperationType("Outer", "o");
  native.RegisterOperationType("Inner", "i");
  reaction = [this](const std::string& id) {
    if (id == "o") {
      // This call runs the reaction again for "i", which parks "late", and then returns here with
      // the outer delivery still open.
      native.NotifyHandle("Inner", std::any(std::string("nested")));
      // The inner delivery has ended, the outer one still runs: still parked.
      EXPECT_EQ(native.Registrations().at("Inner"), std::vector<std::string>{"i"});
      EXPECT_TRUE(native.Delivering());
    }
    if (id == "i") native.RegisterOperationType("Inner", "late");
  };
  native.NotifyHandle("Outer", std::any(std::string("x")));
  EXPECT_FALSE(native.Delivering());
  EXPECT_EQ(heard, (std::vector<std::string>{"o=x", "i=nested"}));
  EXPECT_EQ(native.Registrations().at("Inner"), (std::vector<std::string>{"i", "late"}));
}

TEST_F(RoutingTest, AFailingCallbackStopsTheDeliveryButAppliesParkedChanges) {
  native.RegisterOperationType("T", "a");
  native.RegisterOperationType("T", "b");
  reaction = [this](const std::string& id) {
    // The registration comes before the throw so that a change is already parked when the
    // exception leaves the delivery. Since b is never reached, c is requested only once.
    native.RegisterOperationType("T", "c");
    if (id == "a") throw std::runtime_error("callback fault");
  };
  // The exception passes through to the caller, yet the delivery state is reset and the parked c
  // is applied on the way out.
  EXPECT_THROW(native.NotifyHandle("T", std::any(std::string("1"))), std::runtime_error);
  EXPECT_EQ(heard, std::vector<std::string>{"a=1"});
  EXPECT_FALSE(native.Delivering());
  EXPECT_EQ(native.Registrations().at("T"), (std::vector<std::string>{"a", "b", "c"}));
}

// ---- input --------------------------------------------------------------------------

class InputRoutingTest : public RoutingTest {
 protected:
  void SetUp() override {
    RoutingTest::SetUp();
    ASSERT_TRUE(input.Initialize(nullptr));
    // The module has no frame loop of its own here. A component on an engine object calls it, so
    // StepFrames drives input and polling together.
    ticker = kelvo::GameObject::Create("ticker")->AddComponent<Ticker>();
    ticker->module = &input;
  }
  struct Ticker : kelvo::Behaviour {
    InputModule* module = nullptr;
    void Update() override {
      // The pointer is null until SetUp assigns it, which is after the component has been created.
      if (module) module->OnUpdate(0.02f, 0.02f);
    }
  };
  // Both events are queued at once and taken up by the next frame, so a single step is enough for
  // the release to be seen.
  void TapKey(const std::string& key) {
    kelvo::Input::QueueKey(key, true);
    kelvo::Input::QueueKey(key, false);
  }
  InputModule input;
  Ticker* ticker = nullptr;
};

TEST_F(InputRoutingTest, AReleasedKeyReachesItsIds) {
  input.RegisterKey("space", "k1");
  input.RegisterKey("space", "k2");
  StepFrames(1);
  EXPECT_TRUE(heard.empty());
  TapKey("space");
  StepFrames(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"k1", "k2"}));
}

// Removing k1 stops the polling of the whole key, so k2 hears nothing although it is still
// registered. Registering k1 again restarts the polling and puts it behind k2, which gives the
// order k2, k1.
TEST_F(InputRoutingTest, RemovingOneIdOfAKeyStopsItsPolling) {
  input.RegisterKey("space", "k1");
  input.RegisterKey("space", "k2");
  input.RemoveKey("space", "k1");
  TapKey("space");
  StepFrames(1);
  EXPECT_TRUE(heard.empty());
  input.RegisterKey("space", "k1");
  TapKey("space");
  StepFrames(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"k2", "k1"}));
}

TEST_F(InputRoutingTest, AnAxisSendsItsValueOnlyWhileMoved) {
  input.ListenInputAxis("Horizontal", "ax");
  StepFrames(3);
  EXPECT_TRUE(heard.empty());  // at rest
  kelvo::Input::QueueKey("right", true);
  StepFrames(3);
  ASSERT_EQ(heard.size(), 3u);  // every frame while held
  // rfind with position 0 tests for a prefix. The first value starts with "0." because the axis
  // has not reached 1 in the first frame.
  EXPECT_EQ(heard[0].rfind("ax=0.", 0), 0u) << heard[0];
  // The key stays held down, so the silence that follows comes from the removal and not from an
  // axis at rest.
  input.RemoveInputAxis("Horizontal", "ax");
  heard.clear();
  StepFrames(2);
  EXPECT_TRUE(heard.empty());
}

// b is tapped in the same frame in which ka's delivery registers it, and kb must not hear that
// tap. Only the second tap, one frame later, reaches it.
TEST_F(InputRoutingTest, KeysAddedDuringAPassArePolledFromTheNextFrame) {
  input.RegisterKey("a", "ka");
  reaction = [this](const std::string& id) {
    if (id == "ka") input.RegisterKey("b", "kb");
  };
  kelvo::Input::QueueKey("a", true);
  kelvo::Input::QueueKey("a", false);
  TapKey("b");
  StepFrames(1);
  EXPECT_EQ(heard, std::vector<std::string>{"ka"});
  reaction = nullptr;
  TapKey("b");
  StepFrames(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"ka", "kb"}));
}

TEST_F(InputRoutingTest, InputManagerFindsTheModuleInTheRegistryOnEveryUse) {
  struct Registry : Marlo::IGameModuleManager {
    Marlo::IGameModule* module = nullptr;
    bool AddModule(std::unique_ptr<Marlo::IGameModule>) override { return false; }
    void RemoveModule(const std::string&) override {}
    void RemoveAllModules() override {}
    Marlo::IGameModule* FindModule(const std::string& name) const override {
      return module && module->Name() == name ? module : nullptr;
    }
    bool HasModule(const std::string& name) const override { return FindModule(name) != nullptr; }
    int ModuleCount() const override { return module ? 1 : 0; }
  } registry;
  auto* manager = Marlo::InputManager::Instance();
  input.Initialize(&registry);
  EXPECT_EQ(manager->inputModule(), nullptr);  // not registered
  manager->RegisterKey("space", "lost");       // does nothing
  registry.module = &input;
  manager->RegisterKey("space", "k");
  TapKey("space");
  StepFrames(1);
  EXPECT_EQ(heard, std::vector<std::string>{"k"});
  input.OnRelease();
  EXPECT_EQ(manager->inputModule(), nullptr);
}

}  // namespace
}  // namespace script_testing
