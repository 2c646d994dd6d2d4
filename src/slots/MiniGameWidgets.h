#pragma once
// Small components of the mini games around the card tables.
// * CrashLiner: the rising line of a "crash" game, drawn by the line
//   renderer of its object (width 0.2, points at z = -1).
// * ZhaDanCtr: a bomb effect whose frame animation, legacy animation and
//   tweens start together on TriggerCallBack (an animation event or the
//   scene).
// * UIPointer: a prize-wheel pointer that swings back on each wheel peg
//   ("Plug") and clicks. On a peg contact it stops the tweens on the pointer
//   object itself: the toolkit's tweeners (disabled) and the tween library's
//   animations.
// * PlayerBagIconManager: an icon slot showing a plain item icon or a bet
//   ticket with its value and kind. A ticket text that does not parse, or
//   whose "type" or "value" is not a string, is logged (capped) and leaves
//   the slot unchanged. A table without "ticket_json" or "icon_name" reads
//   as empty.
// Main thread.

#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector3.h"
#include "engine/physics2d/box_collider.h"

namespace kelvo {
class LineRenderer;
class Animation;
class AudioSource;
}  // namespace kelvo
namespace kelvo::gui {
class UILabel;
class UISprite;
class UITweener;
}  // namespace kelvo::gui
class FrameAnimPlayer;

class CrashLiner : public kelvo::Cloneable<CrashLiner> {
 public:
  void AddListPoint(float x, float y);
  void ClearLinerData();
  void ReRenderLiner();
  void GenerateListPoint(const kelvo::Vector3& sPoint, const kelvo::Vector3& ePoint);

  kelvo::Handle<kelvo::LineRenderer> lineRenderer;
  std::vector<kelvo::Vector3> resultList;

 protected:
  void OnEnable() override;

 private:
  bool looked_ = false;
};

class ZhaDanCtr : public kelvo::Cloneable<ZhaDanCtr> {
 public:
  void TriggerCallBack();

  kelvo::Handle<FrameAnimPlayer> eap;
  kelvo::Handle<kelvo::Animation> anim;
  // The objects whose tweens start together (set by the scene or in code).
  std::vector<kelvo::Handle<kelvo::GameObject>> tweenAnim;
  std::vector<kelvo::Handle<kelvo::gui::UITweener>> allTweens;

  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Awake() override;
};

class UIPointer : public kelvo::Cloneable<UIPointer>, public kelvo::TriggerReceiver {
 public:
  kelvo::Handle<kelvo::Transform> wheel;
  bool enterCollision = false;
  bool exitCollision = false;
  kelvo::Vector3 wheelRotation;
  kelvo::Vector3 pointerRotation;
  float multi = 1;
  kelvo::Handle<kelvo::AudioSource> wheelPointClickSound;

  void OnTriggerEnter2D(kelvo::BoxCollider* other) override;
  void OnTriggerExit2D(kelvo::BoxCollider* other) override;
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Update() override;
};

class PlayerBagIconManager : public kelvo::Cloneable<PlayerBagIconManager> {
 public:
  int mDepth = 5;
  std::vector<kelvo::Handle<kelvo::Transform>> childList;
  std::map<std::string, kelvo::Handle<kelvo::Transform>> spriteDic;
  bool isInit = false;
  kelvo::Handle<kelvo::gui::UILabel> valueLabel;
  kelvo::Handle<kelvo::gui::UILabel> typeLabel;
  kelvo::Handle<kelvo::gui::UISprite> betTicketSpr;

  void ChangeDepth(int depth);
  void SetIconName(const std::string& name);
  // The script table's "ticket_json" and "icon_name" entries.
  void SetIconData(const std::string& ticketJson, const std::string& iconName);
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void OnEnable() override;

 private:
  bool Init();
  void HideAll();
};

void RegisterMiniGameWidgets();
