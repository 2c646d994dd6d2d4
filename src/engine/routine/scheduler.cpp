#include "engine/routine/scheduler.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "engine/log/log.h"
#include "engine/time/time.h"

namespace kelvo {

namespace detail {

struct RoutineTask {
  std::uint64_t id = 0;
  RoutineScheduler::OwnerId owner = 0;
  Routine root;
  std::coroutine_handle<> leaf;  // the innermost frame, resumed next
  WaitState wait;
  int waitFrame = 0;              // frame in which the wait began
  std::uint64_t waitEndPass = 0;  // end-of-frame pass count when the wait began
  bool running = false;           // inside resume (maybe several levels deep)
  bool finished = false;          // frames destroyed; removed at the next sweep
  bool stopRequested = false;     // stop asked while running
};

}  // namespace detail

namespace {

using detail::RoutineTask;
using detail::WaitKind;

// A few microseconds of slack so that summing frame deltas in floating point
// does not miss a deadline by a rounding error.
constexpr double kDeadlineSlack = 1e-6;

struct Scheduler {
  std::vector<std::unique_ptr<RoutineTask>> tasks;
  std::uint64_t lastId = 0;
  std::uint64_t endOfFramePasses = 0;
  int passDepth = 0;          // >0 while a pass walks `tasks`
  int resumeDepth = 0;        // >0 while routine code runs
  std::uint64_t current = 0;  // id of the task whose code runs now
  bool needsSweep = false;
};

Scheduler& scheduler() {
  static auto* instance = new Scheduler();  // never destroyed: objects may outlive main
  return *instance;
}

void LogUnknownException() { Log::Exception("unknown exception in a routine"); }

// Destroys the frames unless they are on the stack; then it happens when the
// resume returns.
void Finish(RoutineTask& task) {
  if (task.finished) return;
  if (task.running) {
    task.stopRequested = true;
    return;
  }
  task.finished = true;
  task.wait = {};
  task.leaf = {};
  Routine frames = std::move(task.root);  // destroyed here, nested frames with it
  frames.Reset();
  scheduler().needsSweep = true;
}

void Resume(RoutineTask& task) {
  task.wait = {};
  task.running = true;
  ++scheduler().resumeDepth;
  const std::uint64_t outer = std::exchange(scheduler().current, task.id);
  task.leaf.resume();  // exceptions end in the promise
  scheduler().current = outer;
  --scheduler().resumeDepth;
  task.running = false;
  if (task.stopRequested || task.root.done()) Finish(task);
}

RoutineTask* FindTask(std::uint64_t id) {
  if (id == 0) return nullptr;
  for (auto& task : scheduler().tasks) {
    if (task->id == id) return task->finished ? nullptr : task.get();
  }
  return nullptr;
}

bool ReadyInRoutinePhase(const RoutineTask& task) {
  if (Time::frameCount() <= task.waitFrame) return false;
  const detail::WaitState& wait = task.wait;
  switch (wait.kind) {
    case WaitKind::NextFrame:
      return true;
    case WaitKind::Seconds:
      return Time::timeAsDouble() + kDeadlineSlack >= wait.until;
    case WaitKind::RealSeconds:
      return Time::realtimeSinceStartupAsDouble() + kDeadlineSlack >= wait.until;
    case WaitKind::Until:
      return !wait.predicate || wait.predicate();
    case WaitKind::Async:
      return wait.operation == nullptr || wait.operation->isDone();
    case WaitKind::None:
    case WaitKind::EndOfFrame:
      return false;
  }
  return false;
}

void Sweep() {
  Scheduler& s = scheduler();
  if (s.passDepth > 0 || !s.needsSweep) return;
  std::erase_if(s.tasks, [](const std::unique_ptr<RoutineTask>& task) { return task->finished; });
  s.needsSweep = false;
}

// Walks the tasks present when the pass began; tasks added meanwhile wait for
// the next pass.
template <class Ready>
void RunPass(Ready ready) {
  Scheduler& s = scheduler();
  ++s.passDepth;
  const std::size_t count = s.tasks.size();
  for (std::size_t i = 0; i < count && i < s.tasks.size(); ++i) {
    RoutineTask& task = *s.tasks[i];
    if (task.finished || task.running) continue;
    bool resume = false;
    try {
      resume = ready(task);
    } catch (const std::exception& error) {
      Log::Exception(error);
      Finish(task);
    } catch (...) {
      LogUnknownException();
      Finish(task);
    }
    if (resume && !task.finished) Resume(task);
  }
  --s.passDepth;
  Sweep();
}

}  // namespace

namespace detail {

void Suspend(RoutineTask* task, std::coroutine_handle<> leaf, WaitState wait) {
  if (task == nullptr) return;  // not started by the scheduler: never resumed
  task->leaf = leaf;
  switch (wait.kind) {
    case WaitKind::Seconds:
      wait.until += Time::timeAsDouble();
      break;
    case WaitKind::RealSeconds:
      wait.until += Time::realtimeSinceStartupAsDouble();
      break;
    default:
      break;
  }
  task->wait = std::move(wait);
  task->waitFrame = Time::frameCount();
  task->waitEndPass = scheduler().endOfFramePasses;
}

void SetLeaf(RoutineTask* task, std::coroutine_handle<> leaf) {
  if (task != nullptr) task->leaf = leaf;
}

}  // namespace detail

WaitForSeconds::WaitForSeconds(double seconds) {
  state.kind = detail::WaitKind::Seconds;
  state.until = seconds;  // made absolute when the wait begins
}

WaitForSecondsRealtime::WaitForSecondsRealtime(double seconds) {
  state.kind = detail::WaitKind::RealSeconds;
  state.until = seconds;
}

void Routine::promise_type::unhandled_exception() const noexcept {
  try {
    throw;
  } catch (const std::exception& error) {
    Log::Exception(error);
  } catch (...) {
    LogUnknownException();
  }
}

bool RoutineHandle::running() const { return RoutineScheduler::IsRunning(*this); }

RoutineHandle RoutineScheduler::Start(Routine routine, OwnerId owner) {
  if (!routine.valid() || routine.done()) return {};
  Scheduler& s = scheduler();
  auto task = std::make_unique<RoutineTask>();
  task->id = ++s.lastId;
  task->owner = owner;
  task->root = std::move(routine);
  task->leaf = task->root.handle();
  task->root.handle().promise().task = task.get();
  RoutineTask& started = *task;
  s.tasks.push_back(std::move(task));
  const RoutineHandle handle(started.id);
  Resume(started);  // runs up to the first wait
  Sweep();
  return handle;
}

bool RoutineScheduler::Stop(RoutineHandle handle) {
  RoutineTask* task = FindTask(handle.id());
  if (task == nullptr || task->stopRequested) return false;
  Finish(*task);
  Sweep();
  return true;
}

bool RoutineScheduler::Stop(RoutineHandle handle, OwnerId owner) {
  RoutineTask* task = FindTask(handle.id());
  if (task == nullptr || task->owner != owner) return false;
  return Stop(handle);
}

void RoutineScheduler::StopAll(OwnerId owner) {
  Scheduler& s = scheduler();
  ++s.passDepth;  // a destroyed frame's locals may start or stop routines
  for (std::size_t i = 0; i < s.tasks.size(); ++i) {
    RoutineTask& task = *s.tasks[i];
    if (task.owner == owner) Finish(task);
  }
  --s.passDepth;
  Sweep();
}

void RoutineScheduler::Clear() {
  Scheduler& s = scheduler();
  ++s.passDepth;
  for (std::size_t i = 0; i < s.tasks.size(); ++i) Finish(*s.tasks[i]);
  --s.passDepth;
  Sweep();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) {
  const RoutineTask* task = FindTask(handle.id());
  return task != nullptr && !task->stopRequested;
}

RoutineHandle RoutineScheduler::Current() { return RoutineHandle(scheduler().current); }

bool RoutineScheduler::resuming() { return scheduler().resumeDepth > 0; }

std::size_t RoutineScheduler::count() {
  std::size_t n = 0;
  for (const auto& task : scheduler().tasks) n += !task->finished && !task->stopRequested;
  return n;
}

std::size_t RoutineScheduler::CountOwnedBy(OwnerId owner) {
  std::size_t n = 0;
  for (const auto& task : scheduler().tasks) n += !task->finished && !task->stopRequested && task->owner == owner;
  return n;
}

void RoutineScheduler::ResumeWaiting() { RunPass(ReadyInRoutinePhase); }

void RoutineScheduler::ResumeEndOfFrame() {
  Scheduler& s = scheduler();
  const std::uint64_t pass = ++s.endOfFramePasses;
  RunPass(
      [pass](const RoutineTask& task) { return task.wait.kind == WaitKind::EndOfFrame && task.waitEndPass < pass; });
}

}  // namespace kelvo
