#pragma once
// The slot machine's shared values and enumerations: the spin axis and
// direction, the class-wide values scripts share with the reels
// (`SlotsData`), the catalogue records of a board and the speed-curve
// component `SlotsSpeed`. Main thread.

#include <memory>
#include <string>

#include "engine/assets/asset.h"
#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/math/animation_curve.h"
#include "engine/math/vector3.h"

enum class SpinType { Vertical = 0, Horizontal = 1 };
enum class SlotsDirection { UpToDown = 0, DownToUp = 1, LeftToRight = 2, RightToLeft = 3 };
// The names templates and scripts use.
inline constexpr auto kSpinTypeNames =
    kelvo::DescribeEnum<SpinType>({{"Vertical", SpinType::Vertical}, {"Horizontal", SpinType::Horizontal}});
inline constexpr auto kSlotsDirectionNames =
    kelvo::DescribeEnum<SlotsDirection>({{"UpToDown", SlotsDirection::UpToDown},
                                         {"DownToUp", SlotsDirection::DownToUp},
                                         {"LeftToRight", SlotsDirection::LeftToRight},
                                         {"RightToLeft", SlotsDirection::RightToLeft}});

// The unit vector a reel of this direction travels along: a symbol enters
// at the hidden slot and leaves at slot 0, so slot 0 lies furthest along it.
kelvo::Vector3 TravelVector(SlotsDirection direction);
// The axis a direction moves along.
SpinType AxisOf(SlotsDirection direction);

struct SlotsData {
  static int themeId;
  static float bet;         // the stake theme cells multiply
  static float speedLevel;  // every reel's frame time is multiplied by it (default 1)
};

// The straight line from (0, 0) to (1, 1), held past its ends.
kelvo::AnimationCurve DefaultSlotsCurve();

// A catalogue entry: the symbol's name and the template its cells are made of.
struct UsingSymbol {
  std::string symbolName;
  std::shared_ptr<kelvo::ObjectTemplate> obj;
};

// A long-symbol part and the filler position its picture is pre-shown at.
struct LongSymbolConfig {
  std::string name;
  int preShowIdx = 0;
};

class SlotsSpeed : public kelvo::Cloneable<SlotsSpeed> {
 public:
  kelvo::AnimationCurve speedCurve = DefaultSlotsCurve();
  kelvo::AnimationCurve dampingCurve = DefaultSlotsCurve();
  float GetSpeedCurveFactor(float t) const { return speedCurve.Evaluate(t); }
  float GetDampingCurveFactor(float t) const { return dampingCurve.Evaluate(t); }
  void ReadFields(const kelvo::Fields& fields) override;
};

// Reads a curve field: [[time, value, inSlope, outSlope], ...]. False (and
// the curve untouched) when absent or malformed.
bool ReadSlotsCurve(const kelvo::Fields& fields, const char* key, kelvo::AnimationCurve& out);

// A name quoted in a log line: at most 40 bytes of it.
std::string QuotedName(const std::string& name);

// Registers the slot components for templates ("SlotsController",
// "SlotsReel", "SlotsCell", "SlotsSpeed", "Theme2SlotsCell",
// "Theme2SlotsReel", "LineItem", "Theme10_Pointer") and the board's script
// event names (RegisterSlotsEvents). Idempotent.
void RegisterSlotsComponents();

// Adds the reel and controller notices to the script event names
// ("SlotReelInit", "SlotSpinEnd", ...). Idempotent.
void RegisterSlotsEvents();
