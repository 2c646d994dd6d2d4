// snapshot: renders a UI template at a screen size to a PNG file with the
// offscreen backend, the way the desktop player would show it.
//
//   snapshot --resources game/Resources --template UI/Reservation/Prefab/Loading
//            --size 1280x720 --out loading.png
//   snapshot --resources game/Resources --boot-screen retry-dialog --out retry.png

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "BootScenes.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/render/offscreen/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/time/time.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UIToolkit.h"
#include "ui/EffectWidgets.h"

namespace {

// Goes to stdout for --help and to stderr after a wrong command line. The defaults it states are
// the ones set in Options, so the two have to change together.
constexpr const char* kUsage =
    "usage: snapshot (--template PATH | --boot-screen NAME) --out FILE [--size WxH] [--resources DIR] [--frames N]\n"
    "                [--time T] [--no-root]\n"
    "  --template PATH  resource path of the template (\"UI/Reservation/Prefab/Loading\")\n"
    "  --boot-screen NAME  a boot screen in the middle of an update, drawn by the shell's boot\n"
    "                   screens: download (progress and speed), retry-dialog (a failed file's\n"
    "                   retry dialog over it), network-test (server unreachable, reference\n"
    "                   host reachable)\n"
    "  --out FILE       the PNG to write\n"
    "  --size WxH       screen size in pixels (default 1280x720; 16:9, 4:3 and 19.5:9 phones\n"
    "                   are e.g. 1280x720, 1024x768, 1560x720)\n"
    "  --resources DIR  the built-in resources folder (default: Resources)\n"
    "  --frames N       frames to run before the picture is taken (default 2)\n"
    "  --time T         run T seconds of game time first (frames of at most 1/30 s), so\n"
    "                   skeletons, frame animations, particles and tweens show their pose at T\n"
    "  --no-root        do not put the template under the UI root \"UI/UIRoot\"\n";

// The command line's choices, preset with the defaults. Once ParseArguments has returned 0, `out`
// is set and exactly one of templatePath and bootScreen is non-empty.
struct Options {
  std::string templatePath;
  std::string bootScreen;
  std::string out;
  std::string resources = "Resources";
  int width = 1280;
  int height = 720;
  int frames = 2;
  double seconds = -1;  // --time; negative: not given
  bool wrapInRoot = true;
};

// Reads a plain decimal number from 1 to max; an empty text, a sign, a zero or any other character
// gives nullopt. The limit of nine characters keeps the running value at 999999999 or less, so it
// cannot overflow an int before the range is checked.
std::optional<int> ParseCount(std::string_view text, int max) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > max) return std::nullopt;
  return value;
}

// Splits at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" fails because its
// second part holds a non-digit. Width and height are written together or not at all.
bool ParseSize(std::string_view text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  const std::optional<int> w = ParseCount(text.substr(0, x), 8192);
  const std::optional<int> h = ParseCount(text.substr(x + 1), 8192);
  if (!w || !h) return false;
  width = *w;
  height = *h;
  return true;
}

// 0 when the command line is good, else the exit code (after printing why).
int ParseArguments(int argc, char** argv, Options& options) {
  // A flag that takes a value matches its own branch only when another argument follows. Without
  // one it falls through to the !hasValue branch near the end, which reports the absent value; a
  // new flag with a value has to be added there too, or it would be called unknown.
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    const bool hasValue = i + 1 < argc;
    if (flag == "--help" || flag == "-h") {
      std::fputs(kUsage, stdout);
      // A return of 0 means "carry on" to main, so help has to end the process here.
      std::exit(0);
    } else if (flag == "--template" && hasValue) {
      options.templatePath = argv[++i];
    } else if (flag == "--boot-screen" && hasValue) {
      options.bootScreen = argv[++i];
      // Checked while the command line is read, so a wrong name ends with exit code 2 before any
      // engine set-up.
      bool known = false;
      for (const std::string& name : snapshot::BootSceneNames()) known = known || name == options.bootScreen;
      if (!known) {
        std::fprintf(stderr, "snapshot: unknown boot screen \"%s\" (download, retry-dialog, network-test)\n", argv[i]);
        return 2;
      }
    } else if (flag == "--out" && hasValue) {
      options.out = argv[++i];
    } else if (flag == "--resources" && hasValue) {
      options.resources = argv[++i];
    } else if (flag == "--size" && hasValue) {
      if (!ParseSize(argv[++i], options.width, options.height)) {
        std::fprintf(stderr, "snapshot: bad size \"%s\" (want WxH, each 1..8192)\n", argv[i]);
        return 2;
      }
    } else if (flag == "--frames" && hasValue) {
      const std::optional<int> frames = ParseCount(argv[++i], 100000);
      if (!frames) {
        std::fprintf(stderr, "snapshot: bad frame count \"%s\" (want 1..100000)\n", argv[i]);
        return 2;
      }
      options.frames = *frames;
    } else if (flag == "--time" && hasValue) {
      char* end = nullptr;
      const double t = std::strtod(argv[++i], &end);
      // `end` equal to the start means that no number was read, and a character left at `end`
      // means trailing text, as in "2s". The negated comparison also refuses NaN, for which t >= 0
      // is false; infinity fails the upper limit.
      if (end == argv[i] || *end != '\0' || !(t >= 0) || t > 3600) {
        std::fprintf(stderr, "snapshot: bad time \"%s\" (want seconds, 0..3600)\n", argv[i]);
        return 2;
      }
      options.seconds = t;
    } else if (flag == "--no-root") {
      options.wrapInRoot = false;
    } else if (!hasValue && (flag == "--template" || flag == "--boot-screen" || flag == "--out" ||
                             flag == "--resources" || flag == "--size" || flag == "--frames" || flag == "--time")) {
      std::fprintf(stderr, "snapshot: %s needs a value\n%s", argv[i], kUsage);
      return 2;
    } else {
      std::fprintf(stderr, "snapshot: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  // The two empty() results are equal when both options are given or neither is, so this demands
  // exactly one of them.
  if (options.templatePath.empty() == options.bootScreen.empty() || options.out.empty()) {
    std::fprintf(stderr, "snapshot: --out and one of --template and --boot-screen are required\n%s", kUsage);
    return 2;
  }
  return 0;
}

// The template under the UI root (unless --no-root); false after saying why.
bool PlaceTemplate(const Options& options) {
  // Stays null with --no-root, and the template is then made without a parent, as a template that
  // is itself a root needs.
  kelvo::Transform* parent = nullptr;
  if (options.wrapInRoot) {
    kelvo::GameObject* root = kelvo::Instantiate("UI/UIRoot");
    if (root == nullptr) {
      std::fprintf(stderr, "snapshot: the UI root \"UI/UIRoot\" cannot be made (use --no-root for a root template)\n");
      return false;
    }
    parent = root->transform();
  }
  if (kelvo::Instantiate(options.templatePath, parent) == nullptr) {
    std::fprintf(stderr, "snapshot: the template \"%s\" cannot be made\n", options.templatePath.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Sets up the engine, builds the scene, steps it and saves the picture. Exit code 2 stands for a
// bad command line, 1 for a folder, template, scene or picture that fails, and 0 for a written
// picture or the help text.
int main(int argc, char** argv) {
  Options options;
  if (const int bad = ParseArguments(argc, argv, options); bad != 0) return bad;
  if (!std::filesystem::is_directory(options.resources)) {
    std::fprintf(stderr, "snapshot: no resources folder %s\n", options.resources.c_str());
    return 1;
  }
  // Comes before the existence check and every load, because template paths are relative to this
  // folder.
  kelvo::Resources::SetRoot(options.resources);
  // Tells an absent template apart from one that is there but cannot be made, which PlaceTemplate
  // reports. A boot screen gives no template path, so it skips this check.
  if (!options.templatePath.empty() && !kelvo::Resources::Exists(options.templatePath, ".json")) {
    std::fprintf(stderr, "snapshot: no template \"%s\" in %s\n", options.templatePath.c_str(),
                 options.resources.c_str());
    return 1;
  }
  kelvo::Time::UseDeterministicClock();
  // The component types have to be registered before the first template is made, because templates
  // refer to their components by name.
  kelvo::gui::RegisterToolkitComponents();
  snapshot::RegisterShellComponents();
  RegisterEffectWidgets();
  kelvo::gui::UIPanel::InstallRenderer();
  kelvo::Screen::SetSize(options.width, options.height);
  auto backend = std::make_unique<kelvo::OffscreenRenderBackend>();
  // The renderer takes over ownership just below; this pointer is kept for SavePNG and must not be
  // used once the backend is replaced at the end.
  kelvo::OffscreenRenderBackend* offscreen = backend.get();
  kelvo::Renderer::SetBackend(std::move(backend));

  if (!options.bootScreen.empty()) {
    std::string sceneError;
    // The network test has already run frames when this returns; the steps below come on top of
    // them.
    if (!snapshot::BuildBootScene(options.bootScreen, sceneError)) {
      std::fprintf(stderr, "snapshot: %s\n", sceneError.c_str());
      return 1;
    }
  } else if (!PlaceTemplate(options)) {
    return 1;
  }
  if (options.seconds >= 0) {
    // The first frame starts everything (Start runs, autoplay begins) at
    // time 0; the rest adds up to exactly T.
    kelvo::Player::Step(0.0);
    // Rounding up keeps each step at 1/30 s or less: T = 0.05 gives ceil(1.5) = 2 steps of 0.025
    // s. The 1e-9 keeps a product that lands just above a whole number from adding a step. T = 0
    // gives no steps, so the division in the loop is not reached.
    const int steps = static_cast<int>(std::ceil(options.seconds * 30.0 - 1e-9));
    for (int i = 0; i < steps; ++i) kelvo::Player::Step(options.seconds / steps);
  } else {
    for (int i = 0; i < options.frames; ++i) kelvo::Player::Step(1.0 / 30.0);
  }
  std::string error;
  // The picture needs at least one frame to have run, and both branches see to that: --time begins
  // with a step of 0, and a frame count below 1 is refused.
  if (!offscreen->SavePNG(options.out, &error)) {
    std::fprintf(stderr, "snapshot: cannot write %s: %s\n", options.out.c_str(), error.c_str());
    return 1;
  }
  std::printf("snapshot: %s at %dx%d -> %s\n",
              options.bootScreen.empty() ? options.templatePath.c_str() : options.bootScreen.c_str(), options.width,
              options.height, options.out.c_str());
  // Lets go of the backend before the player state is reset, while main is still running rather
  // than during static destruction.
  kelvo::Renderer::SetBackend(nullptr);
  kelvo::Player::Reset();
  return 0;
}
