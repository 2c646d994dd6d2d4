/*
 * Runs an SDL window as a render backend. Open starts SDL video, creates the window, its renderer
 * and the drawer, and registers PumpEvents as a frame system; from then on Handle translates each
 * event, and Present draws, optionally captures, and shows the frame. Close undoes these steps
 * from whatever stage was reached, so Open also uses it to clean up after a failure and before
 * opening again.
 */
#include "engine/render/sdl/window_backend.h"

#include <SDL.h>

#include "engine/app/application.h"
#include "engine/core/player.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/render/offscreen/sdl_frame_drawer.h"
#include "engine/render/screen.h"

namespace kelvo {

std::string KeyNameForSdl(int key) {
  // SDL numbers letters, digits and F1 to F12 consecutively, so an offset is enough: SDLK_a + 2
  // gives "c" and SDLK_F1 + 4 gives "f5".
  if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('a' + (key - SDLK_a)));
  if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, static_cast<char>('0' + (key - SDLK_0)));
  if (key >= SDLK_F1 && key <= SDLK_F12) return "f" + std::to_string(1 + key - SDLK_F1);
  switch (key) {
    case SDLK_SPACE:
      return "space";
    case SDLK_RETURN:
      return "return";
    case SDLK_KP_ENTER:
      // Both enter keys share one name, so the engine cannot tell them apart.
      return "return";
    case SDLK_ESCAPE:
      return "escape";
    case SDLK_BACKSPACE:
      return "backspace";
    case SDLK_TAB:
      return "tab";
    case SDLK_LEFT:
      return "left";
    case SDLK_RIGHT:
      return "right";
    case SDLK_UP:
      return "up";
    case SDLK_DOWN:
      return "down";
    case SDLK_LSHIFT:
      return "left shift";
    case SDLK_RSHIFT:
      return "right shift";
    case SDLK_LCTRL:
      return "left ctrl";
    case SDLK_RCTRL:
      return "right ctrl";
    default:
      return {};
  }
}

WindowRenderBackend::WindowRenderBackend() = default;
WindowRenderBackend::~WindowRenderBackend() { Close(); }

bool WindowRenderBackend::DisplayAvailable(std::string* error) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error != nullptr) *error = SDL_GetError();
    return false;
  }
  // SDL counts subsystem starts; this gives back the one made for the probe.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

bool WindowRenderBackend::Open(const std::string& title, int width, int height, std::string* error) {
  // Releases an earlier window first, even if the arguments are then rejected.
  Close();
  if (width < 1 || height < 1) {
    if (error != nullptr) *error = "the window size must be positive";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error != nullptr) *error = std::string("no display: ") + SDL_GetError();
    return false;
  }
  // Recorded at once, so that a Close after a later failure gives back exactly this start.
  videoStarted_ = true;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (window_ != nullptr) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Virtual displays and remote sessions often have no GPU.
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (window_ == nullptr || renderer_ == nullptr) {
    if (error != nullptr) *error = std::string("cannot open the window: ") + SDL_GetError();
    Close();
    return false;
  }
  drawer_ = std::make_unique<SdlFrameDrawer>(renderer_);
  int w = width, h = height;
  // The real output size may differ from the requested one. If the query fails, w and h are
  // expected to keep the requested size.
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  Screen::SetSize(w, h);
  // The callback holds `this`, so Close must remove it before the object goes away.
  Player::SetFrameSystem(FrameSystem::WindowEvents, [this] { PumpEvents(); });
  pumping_ = true;
  return true;
}

void WindowRenderBackend::Close() {
  // Cleared only if this object registered it; otherwise closing an unopened backend would remove
  // another one's callback.
  if (pumping_) Player::SetFrameSystem(FrameSystem::WindowEvents, {});
  pumping_ = false;
  // Teardown runs from user to used: the drawer was built on the renderer, and the renderer on the
  // window.
  drawer_.reset();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  renderer_ = nullptr;
  window_ = nullptr;
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // SDL keeps helpers (its D-Bus connection) until the library is shut
    // down; do so once nothing else of it runs.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
  videoStarted_ = false;
}

void WindowRenderBackend::PumpEvents() {
  if (window_ == nullptr) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Handle(event);
}

void WindowRenderBackend::Handle(const SDL_Event& event) {
  int w = Screen::width(), h = Screen::height();
  switch (event.type) {
    case SDL_QUIT:
      Application::Quit();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED) {
        // SDL can send both events for one resize; the second changes nothing because SetSize
        // ignores an equal size.
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0) Screen::SetSize(w, h);
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        Application::NotifyFocus(true);
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        Application::NotifyFocus(false);
      }
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;  // a finger, reported as a touch
      // SDL counts y from the top. With a height of 720, row 0 becomes 719 and row 719 becomes 0.
      Input::QueueMouseMove(Vector2(static_cast<float>(event.motion.x), static_cast<float>(h - 1 - event.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) break;
      // Mapped by name because the orders differ: SDL numbers the middle button before the right
      // one. Other buttons are dropped.
      const int button = event.button.button == SDL_BUTTON_LEFT     ? 0
                         : event.button.button == SDL_BUTTON_RIGHT  ? 1
                         : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                    : -1;
      if (button < 0) break;
      // The position is queued before the button, so the click applies where it happened even if
      // no motion event came first.
      Input::QueueMouseMove(Vector2(static_cast<float>(event.button.x), static_cast<float>(h - 1 - event.button.y)));
      Input::QueueMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_MOUSEWHEEL:
      Input::QueueScroll(Vector2(static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y)));
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Holding a key down counts as a single press; repeats matter only for typed text, which
      // arrives as SDL_TEXTINPUT.
      if (event.key.repeat != 0) break;
      const std::string name = KeyNameForSdl(event.key.keysym.sym);
      if (!name.empty()) Input::QueueKey(name, event.type == SDL_KEYDOWN);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions come normalized to the window.
      Touch touch;
      touch.fingerId = static_cast<int>(event.tfinger.fingerId);
      // On a 1280 by 720 screen, (0.25, 0.25) from the top left becomes (320, 540) from the bottom
      // left. The delta below only changes the sign of y, since a difference has no origin.
      touch.position =
          Vector2(event.tfinger.x * static_cast<float>(w), (1.0f - event.tfinger.y) * static_cast<float>(h));
      touch.deltaPosition =
          Vector2(event.tfinger.dx * static_cast<float>(w), -event.tfinger.dy * static_cast<float>(h));
      touch.phase = event.type == SDL_FINGERDOWN ? Touch::Phase::Began
                    : event.type == SDL_FINGERUP ? Touch::Phase::Ended
                                                 : Touch::Phase::Moved;
      Input::QueueTouch(touch);
      break;
    }
    case SDL_TEXTINPUT:
      Input::QueueText(event.text.text);
      break;
    default:
      break;
  }
}

void WindowRenderBackend::Present(const Frame& frame) {
  if (renderer_ == nullptr) return;
  int w = frame.screenWidth, h = frame.screenHeight;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  std::string error;
  // A failed draw is logged and the frame is still presented, so one bad frame does not stop the
  // loop.
  if (!drawer_->Draw(frame, w, h, &error)) Log::Error("window backend: " + error);
  // Read before presenting, because SDL does not guarantee the back buffer's contents afterwards.
  if (capture_) lastPicture_ = drawer_->Read(w, h, &error);
  SDL_RenderPresent(renderer_);
}

}  // namespace kelvo
