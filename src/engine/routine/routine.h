#pragma once
// Routines: work spread over frames, written as C++20 coroutines.
//
//   kelvo::Routine Blink(Light* light) {
//     while (true) {
//       co_await kelvo::WaitForSeconds(0.5);
//       light->Toggle();
//     }
//   }
//   behaviour->StartCoroutine(Blink(light));
//
// A routine does nothing until a host starts it (StartCoroutine or
// RoutineScheduler::Start); it then runs at once up to its first wait. The
// scheduler owns a started routine's frame: stopping it (or destroying its
// host) destroys the frame and every nested frame below it. An exception
// escaping a routine is logged (LogType::Exception) and ends that routine;
// a routine that awaited it continues as if it had finished.
//
// A lambda used as a routine must not capture anything: the lambda object
// is gone long before the routine ends. Pass what it needs as parameters
// (they are copied into the routine's frame).
//
// Waits other than end-of-frame resume no earlier than the next frame's
// routine phase (after Update); an async operation that is already done and
// a nested routine that finishes without waiting continue at once.

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/routine/async_operation.h"

namespace kelvo {

class Routine;

namespace detail {

struct RoutineTask;  // the scheduler's record of one started routine

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, EndOfFrame, Until, Async };

struct WaitState {
  WaitKind kind = WaitKind::None;
  double until = 0.0;                               // Seconds / RealSeconds deadline
  std::function<bool()> predicate;                  // Until
  const AsyncOperation* operation = nullptr;        // Async
  std::shared_ptr<const AsyncOperation> keepAlive;  // Async awaited by shared_ptr
};

// Records what `leaf` waits for; the scheduler resumes it when satisfied.
void Suspend(RoutineTask* task, std::coroutine_handle<> leaf, WaitState wait);
// Makes `leaf` the frame the scheduler resumes next (nested routines).
void SetLeaf(RoutineTask* task, std::coroutine_handle<> leaf);

// Base of the engine's wait types; only these (and async operations and
// routines) may be awaited inside a Routine.
struct WaitTag {};

struct AsyncAwaiter;
struct NestedAwaiter;

}  // namespace detail

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle finished) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::RoutineTask* task = nullptr;
    std::coroutine_handle<> parent;  // the routine awaiting this one, if nested

    Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() const noexcept;  // logs; the routine then ends

    template <class W>
    requires std::derived_from<std::remove_cvref_t<W>, detail::WaitTag> W && await_transform(W&& wait)
    const noexcept { return std::forward<W>(wait); }
    detail::AsyncAwaiter await_transform(const AsyncOperation& operation) const noexcept;
    template <class T>
    requires std::derived_from<T, AsyncOperation> detail::AsyncAwaiter await_transform(std::shared_ptr<T> operation)
    const noexcept;
    detail::NestedAwaiter await_transform(Routine&& nested) const noexcept;
    detail::NestedAwaiter await_transform(Routine& nested) const noexcept;
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }
  // Destroys the coroutine frame (and, through it, any nested frames).
  void Reset() {
    if (handle_) std::exchange(handle_, {}).destroy();
  }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// --- Waits -----------------------------------------------------------------

namespace detail {

// Common shape of the engine waits: never ready at once; the suspend records
// a WaitState in the routine's task.
struct SimpleWait : WaitTag {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
  void await_suspend(Routine::Handle handle) { Suspend(handle.promise().task, handle, std::move(state)); }
  WaitState state;
};

}  // namespace detail

// Resumes in the next frame.
struct NextFrame : detail::SimpleWait {
  NextFrame() { state.kind = detail::WaitKind::NextFrame; }
};

// Waits `seconds` of scaled time (Time::time).
struct WaitForSeconds : detail::SimpleWait {
  explicit WaitForSeconds(double seconds);
};

// Waits `seconds` of real time (Time::realtimeSinceStartup).
struct WaitForSecondsRealtime : detail::SimpleWait {
  explicit WaitForSecondsRealtime(double seconds);
};

// Resumes after LateUpdate of the current frame (of the next frame when
// awaited during the end-of-frame pass or outside a frame).
struct WaitForEndOfFrame : detail::SimpleWait {
  WaitForEndOfFrame() { state.kind = detail::WaitKind::EndOfFrame; }
};

// Resumes in the first frame after the wait began in which `predicate`
// returns true (checked once per frame in the routine phase).
struct WaitUntil : detail::SimpleWait {
  explicit WaitUntil(std::function<bool()> predicate) {
    state.kind = detail::WaitKind::Until;
    state.predicate = std::move(predicate);
  }
};

// Resumes when `predicate` turns false.
struct WaitWhile : detail::SimpleWait {
  explicit WaitWhile(std::function<bool()> predicate) {
    state.kind = detail::WaitKind::Until;
    state.predicate = [p = std::move(predicate)] { return !p(); };
  }
};

namespace detail {

struct AsyncAwaiter {
  const AsyncOperation* operation;
  std::shared_ptr<const AsyncOperation> keepAlive;
  bool await_ready() const { return operation == nullptr || operation->isDone(); }
  void await_suspend(Routine::Handle handle) {
    WaitState wait;
    wait.kind = WaitKind::Async;
    wait.operation = operation;
    wait.keepAlive = std::move(keepAlive);
    Suspend(handle.promise().task, handle, std::move(wait));
  }
  void await_resume() const noexcept {}
};

struct NestedAwaiter {
  Routine* nested;
  bool await_ready() const noexcept { return nested->done(); }
  std::coroutine_handle<> await_suspend(Routine::Handle parent) noexcept {
    Routine::Handle child = nested->handle();
    child.promise().task = parent.promise().task;
    child.promise().parent = parent;
    SetLeaf(parent.promise().task, child);
    return child;  // runs the nested routine now
  }
  void await_resume() const noexcept {}
};

}  // namespace detail

inline std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
  promise_type& promise = finished.promise();
  if (promise.parent) {
    detail::SetLeaf(promise.task, promise.parent);
    return promise.parent;
  }
  return std::noop_coroutine();
}

inline detail::AsyncAwaiter Routine::promise_type::await_transform(const AsyncOperation& operation) const noexcept {
  return {&operation, nullptr};
}

template <class T>
requires std::derived_from<T, AsyncOperation> detail::AsyncAwaiter Routine::promise_type::await_transform(
    std::shared_ptr<T> operation)
const noexcept {
  const AsyncOperation* raw = operation.get();
  return {raw, std::shared_ptr<const AsyncOperation>(std::move(operation))};
}

inline detail::NestedAwaiter Routine::promise_type::await_transform(Routine&& nested) const noexcept {
  return {&nested};
}

inline detail::NestedAwaiter Routine::promise_type::await_transform(Routine& nested) const noexcept {
  return {&nested};
}

}  // namespace kelvo
