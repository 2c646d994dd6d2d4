#pragma once
// The window backend: a desktop window through SDL2. Each frame, in
// Player::onFrameStart, it reads the window's events and feeds them to
// Input (mouse, wheel, keys, typed text, fingers as touches; y flipped to
// count from the bottom), follows resizes into Screen, and turns a close request into
// Application::Quit. Present draws the frame with the window's renderer.
// Main thread; owns the window, its renderer and the textures on it.

#include <memory>
#include <string>

#include "engine/delegate/multicast.h"
#include "engine/render/backend.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace kelvo {

class SdlFrameDrawer;

class WindowRenderBackend final : public RenderBackend {
 public:
  WindowRenderBackend();
  ~WindowRenderBackend() override;
  WindowRenderBackend(const WindowRenderBackend&) = delete;
  WindowRenderBackend& operator=(const WindowRenderBackend&) = delete;

  // Whether a display can be opened (SDL's video start succeeds).
  static bool DisplayAvailable(std::string* error = nullptr);

  // Opens a resizable window of the given size; false with a reason when
  // there is no display or SDL refuses. Sets Screen to the window's size.
  bool Open(const std::string& title, int width, int height, std::string* error = nullptr);
  bool isOpen() const { return window_ != nullptr; }

  void Present(const Frame& frame) override;
  // The last presented picture (kept only while capture is on).
  std::shared_ptr<Texture2D> ReadPixels() override { return lastPicture_; }
  std::string name() const override { return "window"; }
  void setCaptureFrames(bool capture) { capture_ = capture; }

  // Reads pending window events into Input (called every frame start).
  void PumpEvents();
  SDL_Window* window() const { return window_; }

 private:
  void Handle(const SDL_Event& event);
  void Close();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlFrameDrawer> drawer_;
  std::shared_ptr<Texture2D> lastPicture_;
  bool capture_ = false;
  bool videoStarted_ = false;
  bool pumping_ = false;  // this window fills the frame's "window events" system
};

// The engine's key name for an SDL key code ("a", "return", "left shift"),
// or empty for keys the engine does not name.
std::string KeyNameForSdl(int sdlKeycode);

}  // namespace kelvo
