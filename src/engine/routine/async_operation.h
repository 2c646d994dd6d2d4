#pragma once
// Something that finishes over several frames (a web request, a scene load).
// Routines can `co_await` it; the frame loop polls isDone().

namespace kelvo {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool isDone() const = 0;
  // Fraction from 0 to 1.
  virtual float progress() const { return isDone() ? 1.0f : 0.0f; }
};

}  // namespace kelvo
