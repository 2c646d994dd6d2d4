// A method call through the binding next to a hand-written lua_CFunction
// doing the same work, in the same VM and the same Lua loop (target: bound /
// raw at most 1.5); an engine object read (`go.transform`, `w.gameObject`)
// next to a hand-written function that pushes a fresh userdata (target: at
// most 2); and the assignment of a listener field.
//
//   build/default/bench/script/script_bind_bench [--benchmark_repetitions=3]

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <map>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "script/bind/BindCore.h"
#include "script/bind/LuaBind.h"
#include "toolkit/UIEventListener.h"
#include "toolkit/UIWidget.h"

namespace {

namespace bind = LuaFramework::bind;

// The work both sides do: add a number to a running sum.
class Counter {
 public:
  void Add(int value) { sum_ += value; }
  long long sum() const { return sum_; }

 private:
  long long sum_ = 0;
};

constexpr int kCallsPerRun = 1000;
const char* const kRawMeta = "bench.RawCounter";

int RawAdd(lua_State* L) {
  auto* counter = *static_cast<Counter**>(luaL_checkudata(L, 1, kRawMeta));
  counter->Add(static_cast<int>(luaL_checkinteger(L, 2)));
  return 0;
}

// The peer of an engine object read: a new userdata with a metatable, the
// least a binding without a proxy cache does per read.
int RawPush(lua_State* L) {
  *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = lua_touserdata(L, lua_upvalueindex(1));
  luaL_getmetatable(L, kRawMeta);
  lua_setmetatable(L, -2);
  return 1;
}

int RawAddGlobal(lua_State* L) {
  auto* counter = static_cast<Counter*>(lua_touserdata(L, lua_upvalueindex(1)));
  counter->Add(static_cast<int>(luaL_checkinteger(L, 1)));
  return 0;
}

// One VM holding the same counter three ways: through the binding, as a
// userdata with a hand-written method, and as a plain global C function.
struct Vm {
  lua_State* L = luaL_newstate();
  std::shared_ptr<Counter> counter = std::make_shared<Counter>();

  Vm() {
    luaL_openlibs(L);
    bind::RegisterAll(L, bind::BindingRegistrations());
    bind::Class<Counter>(L, "BenchCounter").Method("Add", &Counter::Add);
    bind::Conv<std::shared_ptr<Counter>>::Push(L, counter);
    lua_setglobal(L, "bound");

    *static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*))) = counter.get();
    luaL_newmetatable(L, kRawMeta);
    lua_newtable(L);
    lua_pushcfunction(L, RawAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "raw");

    lua_pushlightuserdata(L, counter.get());
    lua_pushcclosure(L, RawAddGlobal, 1);
    lua_setglobal(L, "rawAdd");
    lua_pushlightuserdata(L, counter.get());
    lua_pushcclosure(L, RawPush, 1);
    lua_setglobal(L, "rawPush");

    // A scene object with a widget and an event listener.
    object = kelvo::GameObject::Create("bench");
    widget = object->AddComponent<kelvo::gui::UIWidget>();
    listener = object->AddComponent<kelvo::gui::UIEventListener>();
    bind::Conv<kelvo::GameObject*>::Push(L, object);
    lua_setglobal(L, "go");
    bind::Conv<kelvo::gui::UIWidget*>::Push(L, widget);
    lua_setglobal(L, "w");
    bind::Conv<kelvo::gui::UIEventListener*>::Push(L, listener);
    lua_setglobal(L, "l");
    if (luaL_dostring(L, "handler = function() end") != 0) std::exit(1);
  }
  kelvo::GameObject* object = nullptr;
  kelvo::gui::UIWidget* widget = nullptr;
  kelvo::gui::UIEventListener* listener = nullptr;
  ~Vm() { lua_close(L); }

  // A function running `body` kCallsPerRun times, left in the registry.
  int Loop(const std::string& body) {
    const std::string code =
        "local bound, raw, rawAdd, rawPush, go, w, l, handler = bound, raw, rawAdd, rawPush, go, w, l, handler "
        "return function() for i = 1, " +
        std::to_string(kCallsPerRun) + " do " + body + " end end";
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
      std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
      std::exit(1);
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
  }
  void Run(int loop) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
    if (lua_pcall(L, 0, 0, 0) != 0) {
      std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
      std::exit(1);
    }
  }
};

void RunLoop(benchmark::State& state, const char* body) {
  Vm vm;
  const int loop = vm.Loop(body);
  for (auto _ : state) vm.Run(loop);
  benchmark::DoNotOptimize(vm.counter->sum());
  state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_BoundMethod(benchmark::State& state) { RunLoop(state, "bound:Add(1)"); }
void BM_RawMethod(benchmark::State& state) { RunLoop(state, "raw:Add(1)"); }
void BM_RawGlobalFunction(benchmark::State& state) { RunLoop(state, "rawAdd(1)"); }
// Engine object reads: the proxy is looked up, never made again.
void BM_TransformRead(benchmark::State& state) { RunLoop(state, "local t = go.transform"); }
void BM_GameObjectRead(benchmark::State& state) { RunLoop(state, "local o = w.gameObject"); }
void BM_RawUserdataPush(benchmark::State& state) { RunLoop(state, "local u = rawPush()"); }
// Listener fields: the same function again (found among the list's entries),
// and a function taken off and put back.
void BM_ListenerSameAgain(benchmark::State& state) { RunLoop(state, "l.onClick = handler"); }
void BM_ListenerOffAndOn(benchmark::State& state) { RunLoop(state, "l.onClick = nil; l.onClick = handler"); }
BENCHMARK(BM_BoundMethod);
BENCHMARK(BM_RawMethod);
BENCHMARK(BM_RawGlobalFunction);
BENCHMARK(BM_TransformRead);
BENCHMARK(BM_GameObjectRead);
BENCHMARK(BM_RawUserdataPush);
BENCHMARK(BM_ListenerSameAgain);
BENCHMARK(BM_ListenerOffAndOn);

// Prints the ratios after the usual table: of the medians when repetitions
// were asked for, else of the single runs; CPU time, so other load on the
// machine weighs less.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        median_[name] = run.GetAdjustedCPUTime();
      } else if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        single_[name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto& times = median_.empty() ? single_ : median_;
    auto ratio = [&](const char* measured, const char* base, const char* label) {
      if (times.count(measured) == 0 || times.count(base) == 0) return;
      std::printf("ratio %s: %.2f\n", label, times.at(measured) / times.at(base));
    };
    ratio("BM_BoundMethod", "BM_RawMethod", "bound / raw method (target <= 1.5)");
    ratio("BM_BoundMethod", "BM_RawGlobalFunction", "bound / raw global function");
    ratio("BM_TransformRead", "BM_RawUserdataPush", "go.transform / raw userdata push (target <= 2)");
    ratio("BM_GameObjectRead", "BM_RawUserdataPush", "w.gameObject / raw userdata push (target <= 2)");
    ratio("BM_ListenerSameAgain", "BM_RawUserdataPush", "listener assignment (same function) / raw userdata push");
  }

 private:
  std::map<std::string, double> median_;
  std::map<std::string, double> single_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
