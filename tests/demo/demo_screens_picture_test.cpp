// The demo game clicked through headless, the way the README pictures are
// made: the real player with --seed and a fixed step against the demo
// server with --seed, --click on the lobby, table (voice too: the microphone
// hears the bundled speech) and slot machine buttons,
// --snapshot at chosen frames. The log tells each step; pixels at known
// places of the pictures tell what is on the screen. The README's committed
// pictures are probed at the same places, so they stay current: run with
// UPDATE_DEMO_PICTURES=1 to write them again after a change of the screens.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/texture.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tools/demo_server/demo_server_process.h"

namespace {

namespace fs = std::filesystem;

// Frames of the run: the lobby, the table, the slot machine mid-spin and at rest.
constexpr int kLobbyFrame = 60, kTableFrame = 100, kSpinningFrame = 140, kWinFrame = 215, kRestFrame = 280;
// Built on the source folder compiled into the test, so the pictures are read and rewritten in the
// source tree whatever the working directory is.
const fs::path kPictures = fs::path(SHELL_SOURCE_DIR) / "game" / "pictures";

// Plain ints, so a check such as c.g + 60 can go past 255 without wrapping. Alpha is dropped.
struct Rgb {
  int r, g, b;
};

// A design point (the UI's 1280 × 720 units, origin at the centre) on a
// 1280 × 720 screen picture (rows bottom-up).
Rgb At(const kelvo::Texture2D& picture, int x, int y) {
  // Moves the origin from the centre to the bottom left corner: (-600, -330) reads pixel (40, 30).
  // Points inside the picture run from -640 to 639 across and from -360 to 359 up.
  const kelvo::Color32 c = picture.GetPixel32(640 + x, 360 + y);
  return {c.r, c.g, c.b};
}

// Each channel is compared by itself and the limit is inclusive: with the default 12, an expected
// red of 13 accepts 1 to 25. One channel too far off is enough to fail.
bool Near(Rgb actual, Rgb expected, int tolerance = 12) {
  return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
         std::abs(actual.b - expected.b) <= tolerance;
}

std::string Text(Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// Pixels in a design rectangle that differ from `background`.
int Marks(const kelvo::Texture2D& picture, int x0, int y0, int x1, int y1, Rgb background) {
  // Both edges of the rectangle count, so -300..300 by 190..250 looks at 601 × 61 = 36661 points.
  // The thresholds of the callers are counts of such points, so they need another look when a
  // rectangle is resized.
  int marks = 0;
  for (int y = y0; y <= y1; ++y) {
    // The wide tolerance of 40 keeps slight shading of the background from being counted as a
    // mark.
    for (int x = x0; x <= x1; ++x) marks += Near(At(picture, x, y), background, 40) ? 0 : 1;
  }
  return marks;
}

class DemoScreensPicture : public ::testing::Test {
 protected:
  // Lays out the data folder that Run() passes as --data, with the game's Lua scripts where the
  // player is to find them, and an empty cache. The server comes last: if it does not start, the
  // ASSERT fails the set-up and the test body is not run.
  void SetUp() override {
    const fs::path luaDir = folder_ / "data" / "luaframework" / "lua";
    fs::create_directories(luaDir);
    fs::copy(fs::path(SHELL_SOURCE_DIR) / "game" / "lua", luaDir, fs::copy_options::recursive);
    fs::create_directories(folder_ / "cache");
    // The seed decides what the test can expect: the log lines about 4 x J and a win of 40 belong
    // to this seed, so changing it means changing those lines too.
    ASSERT_EQ(server_.Start({"--seed", "5"}), "");
  }

  // Runs the player to its end and returns all it printed. Needs the server of SetUp() running,
  // because its port goes into the arguments, and leaves the snapshots in folder_/shots for
  // Shot().
  std::string Run() {
    // Gives "60,100,140,215,280". The last one is also the length of the run, so a later snapshot
    // needs a longer run.
    const std::string frames = std::to_string(kLobbyFrame) + "," + std::to_string(kTableFrame) + "," +
                               std::to_string(kSpinningFrame) + "," + std::to_string(kWinFrame) + "," +
                               std::to_string(kRestFrame);
    // Clicks and snapshots are interleaved by frame: the lobby is taken at 60 and left at 70, the
    // table is taken at 100 and left at 110, and the spin starts at 130. At a thirtieth of a
    // second per frame the spinning picture is 10 frames or 0.33 s into the spin, the win picture
    // 85 frames or about 2.8 s, and the rest picture 150 frames or 5 s. Moving one of these frames
    // can put a picture on another screen or another phase of the spin.
    const std::vector<std::string> arguments = {"--package",
                                                std::string(SHELL_SOURCE_DIR) + "/game",
                                                "--data",
                                                (folder_ / "data").string(),
                                                "--cache",
                                                (folder_ / "cache").string(),
                                                "--settings",
                                                std::string(SHELL_SOURCE_DIR) + "/game/settings/desktop.json",
                                                "--headless",
                                                "--run-scripts",
                                                "--frames",
                                                std::to_string(kRestFrame),
                                                "--fixed-dt",
                                                "0.0333333",
                                                "--seed",
                                                "5",
                                                "--game-server",
                                                "127.0.0.1:" + std::to_string(server_.port()),
                                                "--window",
                                                "1280x720",
                                                "--mic-file",
                                                std::string(SHELL_SOURCE_DIR) + "/game/voice/message.wav",
                                                "--click",
                                                "70:LobbyTableButton",
                                                "--click",
                                                "80:TableVoiceButton",
                                                "--click",
                                                "110:TableSlotsButton",
                                                "--click",
                                                "130:SlotsSpinButton",
                                                "--snapshot",
                                                (folder_ / "shots").string(),
                                                "--snapshot-frames",
                                                frames};
    // The 90 s are the limit for the whole process. The checks below do not end the function, so
    // the log still reaches the test and can be printed with its failures.
    const auto result = testing_support::RunProgram(SHELL_PLAYER_PATH, arguments, std::chrono::seconds(90));
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // All of the standard output stands before the error output, so positions in this text follow
    // time only within one stream.
    return result.out + result.err;
  }

  // Loads one snapshot by the player's file name, with the frame padded to six digits: 60 gives
  // frame-000060.png. A picture that can't be loaded fails the test and comes back null, so the
  // caller has to check before using it.
  std::shared_ptr<kelvo::Texture2D> Shot(int frame) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    std::string error;
    auto picture = kelvo::Texture2D::FromFile((folder_ / "shots" / name).string(), &error);
    EXPECT_NE(picture, nullptr) << name << ": " << error;
    return picture;
  }

  // Declared before the server, so it is destroyed after it: the folder outlives the server
  // process object.
  testing_support::TempDir folder_;
  demo_test::DemoServerProcess server_;
};

// The Probe functions take both fresh and committed pictures, so a changed screen needs one edit
// here. The trace label tells in a failure which of the two was wrong.
void ProbeLobby(const kelvo::Texture2D& p, const std::string& which) {
  SCOPED_TRACE(which);
  EXPECT_TRUE(Near(At(p, -600, -330), {13, 56, 38})) << "lobby background " << Text(At(p, -600, -330));
  // The two buttons are probed at mirrored points, 340 units left and right of the centre.
  EXPECT_TRUE(Near(At(p, -340, 10), {245, 199, 64})) << "the table button " << Text(At(p, -340, 10));
  EXPECT_TRUE(Near(At(p, 340, 10), {245, 199, 64})) << "the slots button";
  // Only the amount of drawing is checked, more than 500 of 36661 points, so the wording of the
  // title can change without failing this.
  EXPECT_GT(Marks(p, -300, 190, 300, 250, {13, 56, 38}), 500) << "the title";
}

void ProbeTable(const kelvo::Texture2D& p, const std::string& which) {
  SCOPED_TRACE(which);
  EXPECT_TRUE(Near(At(p, -380, 90), {13, 77, 38})) << "the felt " << Text(At(p, -380, 90));
  for (int card = 0; card < 5; ++card) {
    // Card centres are 140 apart around the middle one: -280, -140, 0, 140 and 280.
    const int x = (card - 2) * 140;
    EXPECT_TRUE(Near(At(p, x, 160), {250, 247, 235})) << "card " << card << " " << Text(At(p, x, 160));
    // The point above only finds the card's light ground. A blank card would pass it but fail
    // here, where more than 60 of 91 × 41 points must differ from that ground.
    EXPECT_GT(Marks(p, x - 45, 70, x + 45, 110, {250, 247, 235}), 60) << "card " << card << " shows its face";
  }
  EXPECT_GT(Marks(p, -300, -105, 300, -75, {20, 102, 56}), 200) << "the chat line";
}

// Serves the spinning, win and resting pictures alike, so it asks only that something is drawn on
// the reels, not which symbols.
void ProbeSlots(const kelvo::Texture2D& p, const std::string& which) {
  SCOPED_TRACE(which);
  // 40 is the middle height of the reel window, which is probed below from -140 to 220; the frame
  // is met 205 above it.
  EXPECT_TRUE(Near(At(p, 0, 40 + 205), {230, 191, 77})) << "the machine's frame " << Text(At(p, 0, 245));
  // Symbols are drawn inside the window on every reel.
  for (int reel = 0; reel < 5; ++reel) {
    // Reel centres are 150 apart, from -300 to 300, and 50 units to each side are searched: reel 0
    // covers x from -350 to -250. More than 4000 of its 101 × 361 points must differ from the
    // reel's ground.
    EXPECT_GT(Marks(p, (reel - 2) * 150 - 50, -140, (reel - 2) * 150 + 50, 220, {247, 242, 230}), 4000) << reel;
  }
}

// The log is checked first, then the fresh pictures, then the committed ones. It is one test
// because all checks share a single run of the player.
TEST_F(DemoScreensPicture, LobbyTableAndSlotMachineFromInjectedClicks) {
  const std::string log = Run();
  const auto seen = [&](const std::string& line) { return log.find(line) != std::string::npos; };
  // Compares first occurrences. If `a` is missing, find gives npos, the largest position, and the
  // check fails; a missing `b` counts as coming later.
  const auto order = [&](const std::string& a, const std::string& b) { return log.find(a) < log.find(b); };
  // Without the lobby the clicks have nothing to act on, so the test stops here and prints the
  // log.
  ASSERT_TRUE(seen("[demo] Screens: showing the Lobby screen")) << log;
  EXPECT_TRUE(seen("[demo] Table: dealt 5 cards in round 1"));
  EXPECT_TRUE(order("[demo] Table: dealt 5 cards", "shell: click on LobbyTableButton"))
      << "the hand is in before the table";
  EXPECT_TRUE(seen("[demo] Screens: clicked LobbyTableButton"));
  EXPECT_TRUE(seen("[demo] Screens: showing the Table screen"));
  EXPECT_TRUE(seen("[demo] Screens: clicked TableVoiceButton"));
  EXPECT_TRUE(seen("[demo] Screens: voice: recording 2 s"));
  EXPECT_TRUE(seen("[demo] Screens: voice: sent ")) << "recorded, sent through the chat relay and played";
  EXPECT_TRUE(seen("[demo] Screens: clicked TableSlotsButton"));
  EXPECT_TRUE(seen("[demo] Slots: the slot machine is ready: 5 reels of 3 rows"));
  EXPECT_TRUE(seen("[demo] Screens: clicked SlotsSpinButton"));
  EXPECT_TRUE(seen("[demo] Slots: spin 1: the server's board"));
  EXPECT_TRUE(seen("[demo] Slots: spin 1: the reels are at rest; the board shows exactly what was paid")) << log;
  // This result fixes the pixel checks below: rows count from 0 at the bottom, so row 2 of 3 is
  // the top row, and four equal symbols mean a line over four reels.
  EXPECT_TRUE(seen("[demo] Slots: spin 1 pays 40: 4 x J on row 2"));
  EXPECT_TRUE(seen("[demo] Slots: spin 1: the win counted up to WIN 40"));
  EXPECT_TRUE(seen("[demo] Slots: spin 1: the star plays \"win\" for 1.5 s")) << log;
  EXPECT_TRUE(seen("[demo] Slots: spin 1: the win flash played its cycles")) << log;
  EXPECT_FALSE(seen("[Error]")) << log;

  const auto lobby = Shot(kLobbyFrame), table = Shot(kTableFrame), spinning = Shot(kSpinningFrame),
             win = Shot(kWinFrame), rest = Shot(kRestFrame);
  // The pictures are dereferenced from here on, so a missing one has to end the test.
  ASSERT_TRUE(lobby && table && spinning && win && rest);
  // Left of the board the win's flash, star skeleton and coin burst show;
  // before the spin ends nothing is there.
  const Rgb slotsBackground{31, 18, 51};
  // The area holds 201 × 301 = 60501 points. The same area is measured in both pictures, so the
  // zero while spinning shows that the marks come from the win and not from the screen's own
  // drawing.
  EXPECT_GT(Marks(*win, -620, 0, -420, 300, slotsBackground), 8000) << "the win effects";
  EXPECT_EQ(Marks(*spinning, -620, 0, -420, 300, slotsBackground), 0) << "no effects while spinning";
  ProbeLobby(*lobby, "fresh lobby");
  ProbeTable(*table, "fresh table");
  ProbeSlots(*spinning, "fresh slot machine, spinning");
  ProbeSlots(*rest, "fresh slot machine, at rest");
  // The paid row (the top one) carries the red pay line across the first four reels.
  const int lineY = 40 + 130;
  // Halfway between neighbouring reels, outside the strips where symbols are probed, so the red
  // found there is the line and not a symbol. Four reels have three such gaps; the fourth gap, at
  // 225, must stay free.
  for (int gap : {-225, -75, 75}) {
    const Rgb c = At(*rest, gap, lineY);
    // Red is judged against green rather than as an exact colour: with a green of 50, red must be
    // above 110.
    EXPECT_GT(c.r, c.g + 60) << "the pay line between reels at x " << gap << ": " << Text(c);
  }
  const Rgb after = At(*rest, 225, lineY);
  EXPECT_FALSE(after.r > after.g + 60) << "the line ends after the fourth reel";

  // Only the exact value 1 updates. The null check has to come first, as a std::string can't be
  // made from a null pointer.
  if (const char* update = std::getenv("UPDATE_DEMO_PICTURES"); update != nullptr && std::string(update) == "1") {
    fs::create_directories(kPictures);
    // The names must match those loaded below, which then probe the pictures just written.
    const std::pair<int, const char*> pictures[] = {{kLobbyFrame, "Lobby.png"},
                                                    {kTableFrame, "Table.png"},
                                                    {kSpinningFrame, "SlotMachine-spinning.png"},
                                                    {kWinFrame, "SlotMachine-win.png"},
                                                    {kRestFrame, "SlotMachine-paid.png"}};
    for (const auto& [frame, name] : pictures) {
      char shot[32];
      std::snprintf(shot, sizeof shot, "frame-%06d.png", frame);
      // Without overwrite_existing the copy would throw on a picture that is already there.
      fs::copy_file(folder_ / "shots" / shot, kPictures / name, fs::copy_options::overwrite_existing);
    }
  }
  // The committed pictures show the same.
  const auto committed = [](const char* name) {
    auto picture = kelvo::Texture2D::FromFile((kPictures / name).string());
    EXPECT_NE(picture, nullptr) << "game/pictures/" << name << " (UPDATE_DEMO_PICTURES=1 writes it)";
    return picture;
  };
  if (auto p = committed("Lobby.png")) ProbeLobby(*p, "README lobby");
  if (auto p = committed("Table.png")) ProbeTable(*p, "README table");
  if (auto p = committed("SlotMachine-spinning.png")) ProbeSlots(*p, "README slot machine");
  if (auto p = committed("SlotMachine-win.png")) {
    ProbeSlots(*p, "README win");
    EXPECT_GT(Marks(*p, -620, 0, -420, 300, {31, 18, 51}), 8000) << "the README's win effects";
  }
  if (auto p = committed("SlotMachine-paid.png")) {
    ProbeSlots(*p, "README paid");
    // One gap is enough here; the three gaps and the end of the line are checked on the fresh
    // picture.
    EXPECT_GT(At(*p, -75, lineY).r, At(*p, -75, lineY).g + 60) << "the README's pay line";
  }
}

}  // namespace
