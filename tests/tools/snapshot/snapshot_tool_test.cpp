#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/texture.h"
#include "support/temp_dir.h"

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string output;  // standard output and error
};

// The arguments go into the command unquoted and the shell splits them at spaces, so each path in
// them must be free of spaces and shell characters.
ToolRun Snapshot(const std::string& arguments) {
  const std::string command = std::string(SNAPSHOT_PATH) + " " + arguments + " 2>&1";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const std::string kResources = std::string(SHELL_SOURCE_DIR) + "/game/Resources";

// Every row: arguments, exit code, a piece of what it prints.
struct CommandCase {
  std::string arguments;
  int exitCode;
  std::string says;
};

TEST(SnapshotToolPicture, AnswersHelpAndRefusesBadCommandLines) {
  const CommandCase cases[] = {
      {"--help", 0, "usage: snapshot"},
      {"--bogus", 2, "unknown option --bogus"},
      {"--template UI/UIRoot", 2, "--out and one of --template and --boot-screen are required"},
      {"--template UI/UIRoot --boot-screen download --out x.png", 2, "one of --template and --boot-screen"},
      {"--boot-screen nothing --out x.png", 2, "unknown boot screen \"nothing\""},
      {"--template UI/UIRoot --out x.png --size 10", 2, "bad size \"10\""},
      {"--template UI/UIRoot --out x.png --size 0x10", 2, "bad size"},
      {"--template UI/UIRoot --out x.png --frames -1", 2, "bad frame count"},
      {"--template UI/UIRoot --out x.png --time -1", 2, "bad time \"-1\""},
      {"--template UI/UIRoot --out x.png --time soon", 2, "bad time"},
      {"--template UI/UIRoot --out", 2, "--out needs a value"},
      {"--template UI/UIRoot --out x.png --resources /nonexistent/folder", 1, "no resources folder"},
      {"--template UI/Nope --out x.png --resources " + kResources, 1, "no template \"UI/Nope\""},
      {"--template UI/UIRoot --out /nonexistent/folder/x.png --resources " + kResources, 1, "cannot write"},
  };
  for (const CommandCase& c : cases) {
    const ToolRun run = Snapshot(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
  }
}

TEST(SnapshotToolPicture, RendersATemplateAtTheGivenSize) {
  testing_support::TempDir dir;
  const std::string out = (dir / "tips.png").string();
  const ToolRun run = Snapshot("--resources " + kResources +
                               " --template UI/Reservation/Prefab/LocalTipsPanel --size 1560x720 --out " + out);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string error;
  auto picture = kelvo::Texture2D::FromFile(out, &error);
  ASSERT_NE(picture, nullptr) << error;
  EXPECT_EQ(picture->width(), 1560);
  EXPECT_EQ(picture->height(), 720);
  // The confirm button (blue) right of the middle, below the dialog's centre.
  const kelvo::Color32 button = picture->GetPixel32(780 + 130, 360 - 110 - 20);
  EXPECT_GT(button.b, 150);
  EXPECT_LT(button.r, 120);
  // Beyond the dialog the screen is dark.
  const kelvo::Color32 outside = picture->GetPixel32(20, 20);
  EXPECT_LT(outside.r + outside.g + outside.b, 60);
}

// The boot screens in the middle of an update, drawn by the shell's own
// boot-screen components at 16:9 (design pixels = screen pixels, the centre
// at 640, 360; pictures run bottom-up).
TEST(SnapshotToolPicture, DrawsTheBootScreensMidUpdate) {
  testing_support::TempDir dir;
  auto draw = [&](const std::string& screen) {
    const std::string out = (dir / (screen + ".png")).string();
    const ToolRun run =
        Snapshot("--resources " + kResources + " --boot-screen " + screen + " --size 1280x720 --out " + out);
    EXPECT_EQ(run.exitCode, 0) << screen << "\n" << run.output;
    std::string error;
    auto picture = kelvo::Texture2D::FromFile(out, &error);
    EXPECT_NE(picture, nullptr) << screen << ": " << error;
    return picture;
  };
  auto at = [](const std::shared_ptr<kelvo::Texture2D>& picture, int x, int y) {
    return picture->GetPixel32(640 + x, 360 + y);
  };
  auto count = [](const std::shared_ptr<kelvo::Texture2D>& picture, int left, int right, int bottom, int top,
                  auto&& test) {
    int found = 0;
    for (int x = left; x < right; ++x)
      for (int y = bottom; y < top; ++y) found += test(picture->GetPixel32(640 + x, 360 + y)) ? 1 : 0;
    return found;
  };
  auto blue = [](kelvo::Color32 c) { return c.b > 150 && c.r < 120; };
  auto green = [](kelvo::Color32 c) { return c.g > 150 && c.r < 120 && c.b < 120; };
  auto red = [](kelvo::Color32 c) { return c.r > 200 && c.g < 90 && c.b < 60; };

  // 42 % of the bar is filled; the size and speed text sits above it.
  const auto download = draw("download");
  ASSERT_NE(download, nullptr);
  EXPECT_TRUE(green(at(download, -250, -240)));
  EXPECT_FALSE(green(at(download, 100, -240)));
  EXPECT_GT(count(download, -300, 300, -205, -175, [](kelvo::Color32 c) { return c.r > 180 && c.g > 180; }), 50);

  // The retry dialog: two buttons over the dimmed loading screen.
  const auto retry = draw("retry-dialog");
  ASSERT_NE(retry, nullptr);
  EXPECT_TRUE(blue(at(retry, -130 - 80, -110)));
  EXPECT_TRUE(blue(at(retry, 130 + 80, -110)));
  EXPECT_LT(at(retry, 0, 300).r, 40) << "the loading screen behind is dimmed";

  // The network test after the server failed and the reference host
  // answered: retry and skip, centred by the grid, no settings button
  // between them; green and red results in the content box.
  const auto network = draw("network-test");
  ASSERT_NE(network, nullptr);
  EXPECT_TRUE(blue(at(network, -120 - 80, -180)));
  EXPECT_TRUE(blue(at(network, 120 + 80, -180)));
  EXPECT_FALSE(blue(at(network, 0, -180)));
  EXPECT_GT(count(network, -370, 370, -90, 150, green), 20);
  EXPECT_GT(count(network, -370, 370, -90, 150, red), 20);
  // The close button keeps clear of the frame's corner.
  EXPECT_TRUE(blue(at(network, 402, 232)) || blue(at(network, 392, 222)));
  EXPECT_FALSE(blue(at(network, 446, 276)));
}

// --time T steps the template's animations to T: a skeleton sliding a
// white square 200 design pixels right over one second shows it at the
// start, halfway and at the end.
TEST(SnapshotToolPicture, TimeStepsSkeletonsToTheirPose) {
  testing_support::TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir / "UI/Atlases");
  fs::create_directories(dir / "Fx");
  for (const char* file : {"UI/UIRoot.json", "UI/Atlases/Common.json", "UI/Atlases/Common.png"}) {
    fs::copy_file(kResources + "/" + file, dir / file);
  }
  std::ofstream(dir / "Fx/Slide.json")
      << R"({"atlas": {"image": "UI/Atlases/Common.png", "regions": {"white": [0, 0, 8, 8]}},
    "bones": [{"name": "root"}], "slots": [{"name": "square", "bone": "root", "attachment": "white"}],
    "attachments": {"square": {"white": {"width": 40, "height": 40}}},
    "animations": {"slide": {"bones": {"root": {"translate": [[0, 0, 0], [1, 200, 0]]}}}}})";
  std::ofstream(dir / "Fx/Mover.json") << R"({"name": "Mover", "layer": 5, "components": [{"type": "UIPanel"}],
    "children": [{"name": "square", "layer": 5, "components": [{"type": "SkeletonAnimation",
      "skeletonData": {"asset": "Fx/Slide"}, "AnimationName": "slide"}, {"type": "SpineWidget"}]}]})";
  auto squareAt = [&](const std::string& time) {
    const std::string out = (dir / ("t" + time + ".png")).string();
    const ToolRun run =
        Snapshot("--resources " + dir.path().string() + " --template Fx/Mover --time " + time + " --out " + out);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto picture = kelvo::Texture2D::FromFile(out);
    int x = -1;
    for (int col = 0; picture && col < picture->width(); ++col) {
      if (picture->GetPixel32(col, 360).r > 200) {
        x = col + 20 - 640;  // the square's centre, design pixels from the middle
        break;
      }
    }
    return x;
  };
  EXPECT_NEAR(squareAt("0"), 0, 2);
  EXPECT_NEAR(squareAt("0.5"), 100, 2);
  EXPECT_NEAR(squareAt("1"), 200, 2);
}

}  // namespace
