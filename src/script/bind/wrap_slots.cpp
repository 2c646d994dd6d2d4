// The slot machine and the tween utilities as the scripts see them: the
// board (SlotsController), its reels and cells, the multiplier theme, the
// pay-line segment, the amount texts, the shared SlotsData values, the
// enumerations their members use, TweenUtil and the iTweenEvent component.
// Curves travel as lists of {time, value, inSlope, outSlope}.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/math/animation_curve.h"
#include "res/GameObjectPool.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"
#include "slots/LineItem.h"
#include "slots/SlotsCell.h"
#include "slots/SlotsController.h"
#include "slots/SlotsData.h"
#include "slots/SlotsReel.h"
#include "slots/SlotsUtil.h"
#include "slots/Theme2SlotsCell.h"
#include "ui/TweenUtil.h"

namespace LuaFramework::bind {

// A list the scripts hand in as a 1-based table (names, reels, points,
// curve keys); every element must convert, else the call does not fit.
template <class T>
struct TableOf {
  // Holds converted copies in script order, so script element 1 sits at index 0. Changing the Lua
  // table after the call does not change this list.
  std::vector<T> items;
};

// The partial specialisation matches for any T, so nested lists such as TableOf<TableOf<float>>
// get the trait as well without an entry of their own.
template <class T>
struct IsValueConv<TableOf<T>> : std::true_type {};

// Score looks at the outer value alone and gives 3 for a table, whatever it holds; the elements
// are checked later, in Get. Two overloads that differ just in element type, say a list of strings
// and a list of floats, therefore score the same and cannot be told apart by it. Nil scores 0, so
// it does not count as an empty list.
template <class T>
struct Conv<TableOf<T>> {
  static constexpr const char* kKindName = "table";
  static int Score(lua_State* L, int i) { return lua_istable(L, i) ? 3 : 0; }
  // Reads elements 1 to count in turn, leaving each on top of the stack just long enough to check
  // and convert it. An empty table gives an empty list. Named fields in the table are ignored,
  // since the loop reads integer keys alone.
  static TableOf<T> Get(lua_State* L, int i) {
    TableOf<T> list;
    // A negative index counts from the top, and the loop below pushes onto the stack, so the index
    // has to be made absolute first. With five values on the stack, -1 becomes 5 + (-1) + 1 = 5.
    // Nested lists depend on this, because the outer list calls Get for its element with -1.
    const int index = i < 0 ? lua_gettop(L) + i + 1 : i;
    // This is the raw length, which ignores any __len metamethod. For a table with nil gaps Lua
    // may report any border as the length, so scripts should pass lists without holes.
    const int count = static_cast<int>(lua_objlen(L, index));
    list.items.reserve(static_cast<std::size_t>(count));
    for (int k = 1; k <= count; ++k) {
      // The raw read skips __index metamethods and pushes exactly one value, nil included. Each
      // pass has to pop that value again, or the stack would grow with the length of the list.
      lua_rawgeti(L, index, k);
      if (Conv<T>::Score(L, -1) == 0) {
        // The rejected element is popped before the throw, so this check does not leave it behind
        // on the stack. The position in the message counts from 1, as the script does.
        lua_pop(L, 1);
        throw BindError("element " + std::to_string(k) + " of the list has the wrong kind");
      }
      // For a list of lists this call recurses into the same Get for the inner table, so a wrong
      // inner element is reported by its position in the inner list.
      list.items.push_back(Conv<T>::Get(L, -1));
      lua_pop(L, 1);
    }
    return list;
  }
  // Hands over to the vector conversion, so a TableOf and a plain std::vector reach the script in
  // the same form.
  static void Push(lua_State* L, const TableOf<T>& list) { Conv<std::vector<T>>::Push(L, list.items); }
};

namespace {

using Names = TableOf<std::string>;

// A weak reference field: the object (nil when gone) both ways.
template <class C, class T>
auto HandleProperty(kelvo::Handle<T> C::*member) {
  // Returns the getter and the setter as a pair, which callers split with first and second. The
  // lambdas capture the member pointer by value and keep no other state, so taking the getter from
  // one call and the setter from another works the same as using one pair. Assigning a null object
  // empties the handle. Nothing here takes ownership of the object.
  return std::make_pair(
      [member](C& self) { return (self.*member).get(); },
      [member](C& self, T* object) { self.*member = object != nullptr ? object->template handle<T>() : nullptr; });
}

// Builds the getter and setter for a vector member. The setter accepts a TableOf with the member's
// own element type and replaces the whole vector; an empty table clears it.
template <class C, class M>
auto ListProperty(M C::*member) {
  // The lambda returns by value, so the script gets a copy. Editing one element takes three steps:
  // read the list, change the element in the table, and assign the table back to the property.
  return std::make_pair([member](C& self) { return self.*member; },
                        [member](C& self, const TableOf<typename M::value_type>& list) { self.*member = list.items; });
}

using kelvo::GameObject;
using kelvo::Handle;
using kelvo::Vector3;
using Curve = std::vector<std::vector<float>>;
using CurveIn = TableOf<TableOf<float>>;

// Writes each key as four floats in the order time, value, inTangent, outTangent. CurveFromList
// reads them back by position, so the two functions must change together. A curve without keys
// gives an empty list.
Curve CurveToList(const kelvo::AnimationCurve& curve) {
  Curve keys;
  for (const kelvo::Keyframe& key : curve.keys()) keys.push_back({key.time, key.value, key.inTangent, key.outTangent});
  return keys;
}

// Turns each inner list into one keyframe by position: {{0, 0, 0, 1}, {1, 1, 1, 0}} becomes two
// frames, the first at time 0 with value 0, in-slope 0 and out-slope 1. The frames are passed on
// in the order given, with no sorting here, and an empty list builds a curve from no frames.
kelvo::AnimationCurve CurveFromList(const CurveIn& keys) {
  std::vector<kelvo::Keyframe> frames;
  for (const auto& entry : keys.items) {
    const std::vector<float>& key = entry.items;
    // The indexing below is unchecked, so the size must be tested first; a key with three or five
    // numbers is refused as well. The curve setters call this function before they assign, so a
    // bad key leaves the member's previous curve in place.
    if (key.size() != 4) throw BindError("a curve key needs {time, value, inSlope, outSlope}");
    frames.push_back({key[0], key[1], key[2], key[3]});
  }
  return kelvo::AnimationCurve(std::move(frames));
}

// Despite its name this does not filter: a handle whose object is gone becomes a null pointer in
// the result. Length and order stay the same as in the source, so position k still means the same
// cell or reel.
template <class T>
std::vector<T*> Alive(const std::vector<Handle<T>>& handles) {
  std::vector<T*> objects;
  for (const auto& handle : handles) objects.push_back(handle.get());
  return objects;
}

// The reverse of Alive. Null pointers become empty handles instead of being dropped, so the
// positions survive the trip in this direction too.
template <class T>
std::vector<Handle<T>> Handles(const std::vector<T*>& objects) {
  std::vector<Handle<T>> handles;
  for (T* object : objects) handles.push_back(object != nullptr ? object->template handle<T>() : nullptr);
  return handles;
}

// The setters for spinType, slotsDirection and reelType pass incoming numbers through EnumValue
// with these same name tables, so the constants scripts see and the tables used for conversion
// come from one source.
void RegisterEnums(lua_State* L) {
  RegisterEnum(L, "SpinType", kSpinTypeNames);
  RegisterEnum(L, "SlotsDirection", kSlotsDirectionNames);
  RegisterEnum(L, "Theme2SlotsReelType", kTheme2SlotsReelTypeNames);
}

void RegisterSharedValues(lua_State* L) {
  // An empty type is enough, because the values are static members of SlotsData. Each object a
  // script creates reaches the same three variables, so changing bet through one is seen through
  // the others and by the C++ code.
  struct SlotsDataObject {};
  Class<SlotsDataObject>(L, "SlotsData")
      .Factory([] { return SlotsDataObject{}; })
      .StaticField("themeId", &SlotsData::themeId)
      .StaticField("bet", &SlotsData::bet)
      .StaticField("speedLevel", &SlotsData::speedLevel);
  // Gives Class a type to hang the static function on. No factory is registered for it, so it is
  // meant to be called through the class name and not through an object.
  struct SlotsUtilClass {};
  Class<SlotsUtilClass>(L, "SlotsUtil")
      .Static("GetStaticLengthCureency",
              [](float val, int numLen) { return SlotsUtil::GetStaticLengthCureency(val, numLen); }, {"val", "numLen"});
  Class<UsingSymbol>(L, "UsingSymbol")
      .Factory(
          [](const std::string& name, const std::shared_ptr<kelvo::ObjectTemplate>& obj) {
            // The values are given by position, so their order must match what UsingSymbol
            // expects. Copying the shared_ptr makes the new entry a co-owner of the template,
            // which stays alive at least as long as the entry does.
            return UsingSymbol{name, obj};
          },
          {"symbolName", "obj"})
      .Field("symbolName", &UsingSymbol::symbolName)
      .Field("obj", &UsingSymbol::obj);
  Class<LongSymbolConfig>(L, "LongSymbolConfig")
      .Factory(
          [](const std::string& name, int preShowIdx) {
            // Filled by position as well: first the name, then preShowIdx. Both are plain copies,
            // so the entry does not depend on the script's values afterwards.
            return LongSymbolConfig{name, preShowIdx};
          },
          {"name", "preShowIdx"})
      .Field("name", &LongSymbolConfig::name)
      .Field("preShowIdx", &LongSymbolConfig::preShowIdx);
}

void RegisterPool(lua_State* L) {
  using P = GameObjectPool;
  // Scripts can hand an object back with Unspawn and ask for a count, but this binding offers no
  // call to take an object out. IdleCount is looked up by the template, not by an instance, and
  // its result is narrowed to int for Lua.
  Class<P>(L, "GameObjectPool")
      .Base<kelvo::Behaviour>()
      .Method("Unspawn", [](P& pool, GameObject* object) { pool.Unspawn(object); }, {"obj"})
      .Method(
          "IdleCount",
          [](P& pool, const std::shared_ptr<kelvo::ObjectTemplate>& t) { return static_cast<int>(pool.IdleCount(t)); },
          {"prefab"});
}

void RegisterCell(lua_State* L) {
  using C = SlotsCell;
  // Plain values are bound as fields, while references to other objects go through HandleProperty.
  // A script that reads slotReel, sprite or longPicCell must therefore be ready for nil, even if
  // it assigned a live object earlier.
  Class<C>(L, "SlotsCell")
      .Base<kelvo::Behaviour>()
      .Method("ResetInfo", &C::ResetInfo)
      .Method("GetLogicPos", &C::GetLogicPos)
      .Method("SetSymbolDepth", &C::SetSymbolDepth, {"val"})
      .Property("slotReel", HandleProperty(&C::slotReel).first, HandleProperty(&C::slotReel).second)
      .Field("isResult", &C::isResult)
      .Field("isShow", &C::isShow)
      .Field("occupyRowCount", &C::occupyRowCount)
      .Field("row", &C::row)
      .Field("col", &C::col)
      .Property("sprite", HandleProperty(&C::sprite).first, HandleProperty(&C::sprite).second)
      .Field("symbolName", &C::symbolName)
      .Property("longPicCell", HandleProperty(&C::longPicCell).first, HandleProperty(&C::longPicCell).second)
      .Field("remainShowCnt", &C::remainShowCnt)
      .Field("awayLongCenterCnt", &C::awayLongCenterCnt)
      .Field("parentSymbolName", &C::parentSymbolName);
}

void RegisterReel(lua_State* L) {
  using R = SlotsReel;
  // The methods that take symbol names receive a Names list and pass on its inner vector, because
  // the C++ signatures know nothing of TableOf. The cell lists are stored as handles, so they go
  // through Alive when read and Handles when written. Reading symbolPos, showReel or results gives
  // a copy: setting one element of it changes nothing until the table is assigned back.
  Class<R>(L, "SlotsReel")
      .Base<kelvo::Behaviour>()
      .Method("InitData", [](R& r, const Names& strip, int col) { return r.InitData(strip.items, col); },
              {"showReel", "col"})
      .Method("ResetBoard", [](R& r, const Names& symbols) { return r.ResetBoard(symbols.items); }, {"symbolReel"})
      .Method("SetShowReel", [](R& r, const Names& strip) { return r.SetShowReel(strip.items); }, {"showReel"})
      .Method("Spin", &R::Spin)
      .Method("SymbolShiftDown", &R::SymbolShiftDown, {"isSetResult", "idx"})
      .Method("StopSpin", [](R& r, const Names& results) { return r.StopSpin(results.items); }, {"results"})
      .Method("GetSpeed", &R::GetSpeed)
      .Method("GetDampingPos", &R::GetDampingPos)
      .Method("Completed", &R::Completed)
      .Property("controller", HandleProperty(&R::controller).first, HandleProperty(&R::controller).second)
      .Field("speed", &R::speed)
      .Property("symbolPos", ListProperty(&R::symbolPos).first, ListProperty(&R::symbolPos).second)
      .Property(
          "slotsCells", [](R& r) { return Alive(r.slotsCells); },
          [](R& r, const TableOf<SlotsCell*>& cells) { r.slotsCells = Handles(cells.items); })
      .Field("inSpin", &R::inSpin)
      .Field("inStop", &R::inStop)
      .Field("inDamping", &R::inDamping)
      .Field("spinLastTime", &R::spinLastTime)
      .Field("dampingLastTime", &R::dampingLastTime)
      .Property("showReel", ListProperty(&R::showReel).first, ListProperty(&R::showReel).second)
      .Field("showImgIdx", &R::showImgIdx)
      .Property("results", ListProperty(&R::results).first, ListProperty(&R::results).second)
      .Field("col", &R::col)
      .Field("row", &R::row)
      .Listener("onSetSprite", &R::onSetSprite, {"cell"})
      .Listener("stopedCallBack", &R::stopedCallBack, {"reel"})
      .Listener("initCallBack", &R::initCallBack, {"cell"})
      .Listener("instanceSymbolCallBack", &R::instanceSymbolCallBack, {"cell"})
      .Listener("startDampingCallBack", &R::startDampingCallBack, {"reel"})
      .Listener("resetBoardCallBack", &R::resetBoardCallBack, {"cell"})
      .Property("longPicCell", HandleProperty(&R::longPicCell).first, HandleProperty(&R::longPicCell).second)
      .Property(
          "longPicCellList", [](R& r) { return Alive(r.longPicCellList); },
          [](R& r, const TableOf<SlotsCell*>& cells) { r.longPicCellList = Handles(cells.items); });
}

void RegisterController(lua_State* L) {
  using C = SlotsController;
  // Assigning slotReels calls SetReel, exactly as the method does, so both ways of setting the
  // reels do the same work. Assigning slotsCellList, by contrast, just replaces the stored
  // handles. The setters for usingSymbols, usingReplaceSymbols and longSymbolConfigs also replace
  // their lists and do nothing more; BuildCatalogue is not called from them and is exposed as a
  // separate method.
  Class<C>(L, "SlotsController")
      .Base<kelvo::Behaviour>()
      .Method("SetReel", [](C& c, const TableOf<SlotsReel*>& reels) { c.SetReel(reels.items); }, {"slotsReels"})
      .Method("StartReelSpin", [](C& c, SlotsReel* reel) { c.StartReelSpin(reel); }, {"reel"})
      .Method("StopReelSpin",
              [](C& c, SlotsReel* reel, const Names& results) { return c.StopReelSpin(reel, results.items); },
              {"reel", "results"})
      .Method("SpinEndFunc", &C::SpinEndFunc)
      .Property(
          "slotReels", [](C& c) { return Alive(c.slotReels); },
          [](C& c, const TableOf<SlotsReel*>& reels) { c.SetReel(reels.items); })
      .Property(
          "slotsCellList", [](C& c) { return Alive(c.slotsCellList); },
          [](C& c, const TableOf<SlotsCell*>& cells) { c.slotsCellList = Handles(cells.items); })
      .Field("rowCount", &C::rowCount)
      .Field("colCount", &C::colCount)
      .Field("stopCount", &C::stopCount)
      .Listener("spinEndCallBack", &C::spinEndCallBack)
      .Field("spinSpeed", &C::spinSpeed)
      .Property(
          "speedCurve", [](C& c) { return CurveToList(c.speedCurve); },
          [](C& c, const CurveIn& keys) { c.speedCurve = CurveFromList(keys); })
      .Field("spinLastTime", &C::spinLastTime)
      .Field("symbolWidth", &C::symbolWidth)
      .Field("symbolHeight", &C::symbolHeight)
      .Field("marginSize", &C::marginSize)
      .Field("symbolSizePlusMargin", &C::symbolSizePlusMargin)
      .Field("dampingHeight", &C::dampingHeight)
      .Field("dampingLastTime", &C::dampingLastTime)
      .Property(
          "dampingSpeedCurve", [](C& c) { return CurveToList(c.dampingSpeedCurve); },
          [](C& c, const CurveIn& keys) { c.dampingSpeedCurve = CurveFromList(keys); })
      .Field("dampingOffset", &C::dampingOffset)
      .Property(
          "spinType", [](C& c) { return static_cast<int>(c.spinType); },
          [](C& c, int v) { c.spinType = EnumValue(kSpinTypeNames, v); })
      .Property(
          "slotsDirection", [](C& c) { return static_cast<int>(c.slotsDirection); },
          [](C& c, int v) { c.slotsDirection = EnumValue(kSlotsDirectionNames, v); })
      .Property("usingSymbols", ListProperty(&C::usingSymbols).first, ListProperty(&C::usingSymbols).second)
      .Field("instanceSymbolCount", &C::instanceSymbolCount)
      .Property("usingReplaceSymbols", ListProperty(&C::usingReplaceSymbols).first,
                ListProperty(&C::usingReplaceSymbols).second)
      .Property("ObjectPool", HandleProperty(&C::ObjectPool).first, HandleProperty(&C::ObjectPool).second)
      .ReadOnly("SymbolPbjMap",
                [](C& c) {
                  // Copies the entries into a std::map, the type handed to the binding, which
                  // orders them by name. Changes to the result do not reach the controller's own
                  // map, but the templates are shared through their pointers, not duplicated.
                  std::map<std::string, std::shared_ptr<kelvo::ObjectTemplate>> map(c.SymbolPbjMap.begin(),
                                                                                    c.SymbolPbjMap.end());
                  return map;
                })
      .Property("longSymbolConfigs", ListProperty(&C::longSymbolConfigs).first,
                ListProperty(&C::longSymbolConfigs).second)
      .ReadOnly(
          "longSymbolConfigDic",
          [](C& c) { return std::map<std::string, int>(c.longSymbolConfigDic.begin(), c.longSymbolConfigDic.end()); })
      .Field("bet", &C::bet)
      .Method("BuildCatalogue", &C::BuildCatalogue);
}

void RegisterSpeed(lua_State* L) {
  using S = SlotsSpeed;
  // These curves belong to the SlotsSpeed component and are separate from the controller's
  // speedCurve and dampingSpeedCurve, so assigning one here does not touch the controller's. As
  // there, a curve is read and written whole; to move one key, read the list, edit it and assign
  // it back.
  Class<S>(L, "SlotsSpeed")
      .Base<kelvo::Behaviour>()
      .Method("GetSpeedCurveFactor", &S::GetSpeedCurveFactor, {"t"})
      .Method("GetDampingCurveFactor", &S::GetDampingCurveFactor, {"t"})
      .Property(
          "speedCurve", [](S& s) { return CurveToList(s.speedCurve); },
          [](S& s, const CurveIn& keys) { s.speedCurve = CurveFromList(keys); })
      .Property(
          "dampingCurve", [](S& s) { return CurveToList(s.dampingCurve); },
          [](S& s, const CurveIn& keys) { s.dampingCurve = CurveFromList(keys); });
}

void RegisterTheme(lua_State* L) {
  // Has a slotsReel property of its own next to the slotReel inherited from SlotsCell. The names
  // differ by one letter and refer to different members, so setting one leaves the other as it
  // was.
  Class<Theme2SlotsCell>(L, "Theme2SlotsCell")
      .Base<SlotsCell>()
      .Method("InitData", [](Theme2SlotsCell& c, GameObject* go) { c.InitData(go); }, {"go"})
      .Field("defaultWidth", &Theme2SlotsCell::defaultWidth)
      .Field("defaultHeight", &Theme2SlotsCell::defaultHeight)
      .Property("bg", HandleProperty(&Theme2SlotsCell::bg).first, HandleProperty(&Theme2SlotsCell::bg).second)
      .Property("slotsReel", HandleProperty(&Theme2SlotsCell::slotsReel).first,
                HandleProperty(&Theme2SlotsCell::slotsReel).second)
      .Property("winValeLabel", HandleProperty(&Theme2SlotsCell::winValeLabel).first,
                HandleProperty(&Theme2SlotsCell::winValeLabel).second);
  // The reel type crosses to Lua as a number. On the way back it goes through EnumValue with the
  // Theme2SlotsReelType names before it is stored, not through a bare cast.
  Class<Theme2SlotsReel>(L, "Theme2SlotsReel")
      .Base<SlotsReel>()
      .Property(
          "reelType", [](Theme2SlotsReel& r) { return static_cast<int>(r.reelType); },
          [](Theme2SlotsReel& r, int v) { r.reelType = EnumValue(kTheme2SlotsReelTypeNames, v); })
      .Field("posVal", &Theme2SlotsReel::posVal);
  // DrawLine's arguments are matched by position with the quoted names, so a change to the C++
  // parameter order needs the same change in that list. The line and its alpha tween are weak
  // references and may read as nil.
  Class<LineItem>(L, "LineItem")
      .Base<kelvo::Behaviour>()
      .Method("DrawLine", &LineItem::DrawLine, {"_startPos", "_endPos", "_lineColor", "_worldScale", "_depth"})
      .Method("BeginTweenAlpha", &LineItem::BeginTweenAlpha)
      .Field("startPosition", &LineItem::startPosition)
      .Field("endPosition", &LineItem::endPosition)
      .Field("color", &LineItem::color)
      .Property("line", HandleProperty(&LineItem::line).first, HandleProperty(&LineItem::line).second)
      .Property("lineTweenAlpha", HandleProperty(&LineItem::lineTweenAlpha).first,
                HandleProperty(&LineItem::lineTweenAlpha).second);
}

void RegisterTweenEvent(lua_State* L) {
  // The methods and the listeners are separate members with similar names: OnStart is called,
  // while iTweenOnStart is the callback slot. Each of the three stages has one of both, and all
  // six take the single argument go.
  Class<iTweenEvent>(L, "iTweenEvent")
      .Base<kelvo::Behaviour>()
      .Method("OnStart", &iTweenEvent::OnStart, {"go"})
      .Method("OnUpdate", &iTweenEvent::OnUpdate, {"go"})
      .Method("OnComplete", &iTweenEvent::OnComplete, {"go"})
      .Listener("iTweenOnStart", &iTweenEvent::iTweenOnStart, {"go"})
      .Listener("iTweenOnUpdate", &iTweenEvent::iTweenOnUpdate, {"go"})
      .Listener("iTweenOnComplete", &iTweenEvent::iTweenOnComplete, {"go"});
}

void RegisterTweenUtil(lua_State* L) {
  using T = TweenUtil;
  using kelvo::Color;
  using kelvo::Quaternion;
  // Carries no data. The functions and the path are static, so it makes no difference which
  // TweenUtil object a script calls them through, or whether it creates one at all.
  struct TweenUtilObject {};
  // Kept in a named variable because the long chain of registrations is split into two statements,
  // and both must add to the same class.
  Class<TweenUtilObject> tween(L, "TweenUtil");
  // The path is one static list shared by all callers, not one per tweened object. Reading it
  // gives a copy and assigning it replaces all points, while AddITweenPathPoint and
  // ClearITweenPathPoint work on it through TweenUtil's own functions.
  tween.Factory([] { return TweenUtilObject{}; })
      .StaticProperty(
          "path", [] { return T::path; }, [](const TableOf<Vector3>& points) { T::path = points.items; })
      .Static("CleanAllTween", [](GameObject* go) { T::CleanAllTween(go); }, {"go"})
      .Static("BeginTweenPosition",
              [](GameObject* go, const Vector3& from, const Vector3& to, bool isWorld, float duration, float delay) {
                T::BeginTweenPosition(go, from, to, isWorld, duration, delay);
              },
              {"go", "from", "to", "isWorld", "duration", "delay"})
      .Static("PositionWorld",
              [](GameObject* go, float x1, float y1, float x2, float y2, float d) {
                // Leaves out the delay, so TweenUtil's own handling of the shorter call decides
                // it. The WD entries call the same C++ function with an explicit delay at the end.
                // Having two names lets a script choose by name instead of by argument count.
                T::PositionWorld(go, x1, y1, x2, y2, d);
              },
              {"go", "x1", "y1", "x2", "y2", "duration"})
      .Static("PositionWorldWD",
              [](GameObject* go, float x1, float y1, float x2, float y2, float d, float delay) {
                T::PositionWorld(go, x1, y1, x2, y2, d, delay);
              },
              {"go", "x1", "y1", "x2", "y2", "duration", "delay"})
      .Static("PositionLocal",
              [](GameObject* go, float x1, float y1, float x2, float y2, float d) {
                // Takes the same numbers as PositionWorld but goes to the local variant, so the
                // same coordinates can mean different places when the object has a parent.
                T::PositionLocal(go, x1, y1, x2, y2, d);
              },
              {"go", "x1", "y1", "x2", "y2", "duration"})
      .Static("PositionLocalWD",
              [](GameObject* go, float x1, float y1, float x2, float y2, float d, float delay) {
                T::PositionLocal(go, x1, y1, x2, y2, d, delay);
              },
              {"go", "x1", "y1", "x2", "y2", "duration", "delay"})
      .Static("PositionWorldTo", [](GameObject* go, float x, float y, float d) { T::PositionWorldTo(go, x, y, d); },
              {"go", "x", "y", "duration"})
      .Static("PositionWorldToWD",
              [](GameObject* go, float x, float y, float d, float delay) { T::PositionWorldTo(go, x, y, d, delay); },
              {"go", "x", "y", "duration", "delay"})
      .Static("PositionLocalTo", [](GameObject* go, float x, float y, float d) { T::PositionLocalTo(go, x, y, d); },
              {"go", "x", "y", "duration"})
      .Static("PositionLocalToWD",
              [](GameObject* go, float x, float y, float d, float delay) { T::PositionLocalTo(go, x, y, d, delay); },
              {"go", "x", "y", "duration", "delay"})
      .Static("PositionWorldToObject",
              [](GameObject* go, GameObject* to, float d, float delay) { T::PositionWorldToObject(go, to, d, delay); },
              {"go", "to", "duration", "delay"})
      .Static("PositionLocalToObject",
              [](GameObject* go, GameObject* to, float d, float delay) { T::PositionLocalToObject(go, to, d, delay); },
              {"go", "to", "duration", "delay"})
      .Static("AddITweenPathPoint", [](const Vector3& point) { T::AddITweenPathPoint(point); }, {"point"})
      .Static("ClearITweenPathPoint", [] { T::ClearITweenPathPoint(); })
      .Static(
          "AddITweenMove",
          [](GameObject* go, float d, float delay, bool isLocal, const std::string& ease, bool onStart, bool onUpdate,
             bool onComplete) { T::AddITweenMove(go, d, delay, isLocal, ease, onStart, onUpdate, onComplete); },
          {"moveObject", "duration", "delayTime", "isLocal", "itEaseTypeStr", "addOnStartEvent", "addOnUpdateEvent",
           "addOnCompleteEvent"})
      .Static("AddITweenRotateAdd",
              [](GameObject* go, float d, float delay, bool isLocal, const Vector3& amount, const std::string& ease,
                 bool onStart, bool onUpdate, bool onComplete) {
                // The arguments go through in the order the script gives them. The three trailing
                // flags are all bools, so swapping two of them would still compile and convert;
                // check their order against the names list when editing.
                T::AddITweenRotateAdd(go, d, delay, isLocal, amount, ease, onStart, onUpdate, onComplete);
              },
              {"moveObject", "duration", "delayTime", "isLocal", "amount", "itEaseTypeStr", "addOnStartEvent",
               "addOnUpdateEvent", "addOnCompleteEvent"})
      .Static("iTweenStop", [](GameObject* go) { T::iTweenStop(go); }, {"target"});
  // Continues the class with scale, alpha, rotation, fill, colour and size tweens. The single-axis
  // rotations share one C++ function and pass the axis as a number: 0 for X, 1 for Y, 2 for Z.
  // Width and height take whole-number end values, whereas fill and alpha take floats.
  tween
      .Static("BeginTweenScale",
              [](GameObject* go, const Vector3& from, const Vector3& to, float d, float delay) {
                T::BeginTweenScale(go, from, to, d, delay);
              },
              {"go", "from", "to", "duration", "delay"})
      .Static("ScaleToOne", [](GameObject* go, float d) { T::ScaleToOne(go, d); }, {"go", "duration"})
      .Static("ScaleToOneWD", [](GameObject* go, float d, float delay) { T::ScaleToOne(go, d, delay); },
              {"go", "duration", "delay"})
      .Static("ScaleToZero", [](GameObject* go, float d) { T::ScaleToZero(go, d); }, {"go", "duration"})
      .Static("ScaleToZeroWD", [](GameObject* go, float d, float delay) { T::ScaleToZero(go, d, delay); },
              {"go", "duration", "delay"})
      .Static("Scale",
              [](GameObject* go, float x1, float y1, float x2, float y2, float d) { T::Scale(go, x1, y1, x2, y2, d); },
              {"go", "x1", "y1", "x2", "y2", "duration"})
      .Static("ScaleWD",
              [](GameObject* go, float x1, float y1, float x2, float y2, float d, float delay) {
                T::Scale(go, x1, y1, x2, y2, d, delay);
              },
              {"go", "x1", "y1", "x2", "y2", "duration", "delay"})
      .Static("ScaleTo", [](GameObject* go, float x, float y, float d) { T::ScaleTo(go, x, y, d); },
              {"go", "x", "y", "duration"})
      .Static("ScaleToWD",
              [](GameObject* go, float x, float y, float d, float delay) { T::ScaleTo(go, x, y, d, delay); },
              {"go", "x", "y", "duration", "delay"})
      .Static("ScaleToObject",
              [](GameObject* go, GameObject* to, float d, float delay) { T::ScaleToObject(go, to, d, delay); },
              {"go", "to", "duration", "delay"})
      .Static("BeginTweenAlpha",
              [](GameObject* go, float from, float to, float d, float delay) {
                T::BeginTweenAlpha(go, from, to, d, delay);
              },
              {"go", "from", "to", "duration", "delay"})
      .Static("BeginTweenRotation",
              [](GameObject* go, const Quaternion& from, const Quaternion& to, float d, float delay) {
                // Takes both ends as quaternions. The Rotation entries below take plain numbers
                // per axis instead, first the three start values and then the three end values.
                T::BeginTweenRotation(go, from, to, d, delay);
              },
              {"go", "from", "to", "duration", "delay"})
      .Static("Rotation",
              [](GameObject* go, float x1, float y1, float z1, float x2, float y2, float z2, float d) {
                T::Rotation(go, x1, y1, z1, x2, y2, z2, d);
              },
              {"go", "x1", "y1", "z1", "x2", "y2", "z2", "duration"})
      .Static("RotationWD",
              [](GameObject* go, float x1, float y1, float z1, float x2, float y2, float z2, float d, float delay) {
                T::Rotation(go, x1, y1, z1, x2, y2, z2, d, delay);
              },
              {"go", "x1", "y1", "z1", "x2", "y2", "z2", "duration", "delay"})
      .Static("RotatioTo", [](GameObject* go, float x, float y, float z, float d) { T::RotatioTo(go, x, y, z, d); },
              {"go", "x2", "y2", "z2", "duration"})
      .Static("RotationXWD",
              [](GameObject* go, float a, float b, float d, float delay) { T::RotationAxis(go, 0, a, b, d, delay); },
              {"go", "x1", "x2", "duration", "delay"})
      .Static("RotationYWD",
              [](GameObject* go, float a, float b, float d, float delay) { T::RotationAxis(go, 1, a, b, d, delay); },
              {"go", "y1", "y2", "duration", "delay"})
      .Static("RotationZWD",
              [](GameObject* go, float a, float b, float d, float delay) { T::RotationAxis(go, 2, a, b, d, delay); },
              {"go", "z1", "z2", "duration", "delay"})
      .Static("RotationXToWD",
              [](GameObject* go, float b, float d, float delay) { T::RotationAxisTo(go, 0, b, d, delay); },
              {"go", "x2", "duration", "delay"})
      .Static("RotationYToWD",
              [](GameObject* go, float b, float d, float delay) { T::RotationAxisTo(go, 1, b, d, delay); },
              {"go", "x2", "duration", "delay"})
      .Static("RotationZToWD",
              [](GameObject* go, float b, float d, float delay) { T::RotationAxisTo(go, 2, b, d, delay); },
              {"go", "z2", "duration", "delay"})
      .Static(
          "BeginTweenFill",
          [](GameObject* go, float from, float to, float d, float delay) { T::BeginTweenFill(go, from, to, d, delay); },
          {"go", "from", "to", "duration", "delay"})
      .Static("BeginTweenColor",
              [](GameObject* go, const Color& from, const Color& to, float d, float delay) {
                T::BeginTweenColor(go, from, to, d, delay);
              },
              {"go", "from", "to", "duration", "delay"})
      .Static(
          "BeginTweenWidth",
          [](GameObject* go, int from, int to, float d, float delay) { T::BeginTweenWidth(go, from, to, d, delay); },
          {"go", "from", "to", "duration", "delay"})
      .Static(
          "BeginTweenHeight",
          [](GameObject* go, int from, int to, float d, float delay) { T::BeginTweenHeight(go, from, to, d, delay); },
          {"go", "from", "to", "duration", "delay"});
}

}  // namespace

// Entry point that fills one Lua state with all the bindings above. SlotsCell and SlotsReel are
// registered before RegisterTheme, whose classes name them as bases; keep a base ahead of its
// derived classes when adding more.
void RegisterSlotsClasses(lua_State* L) {
  // Takes no Lua state, unlike the calls after it, and runs before any class or enumeration is
  // registered with Lua.
  RegisterSlotsComponents();
  RegisterEnums(L);
  RegisterSharedValues(L);
  RegisterPool(L);
  RegisterCell(L);
  RegisterReel(L);
  RegisterController(L);
  RegisterSpeed(L);
  RegisterTheme(L);
  RegisterTweenEvent(L);
  RegisterTweenUtil(L);
}

}  // namespace LuaFramework::bind
