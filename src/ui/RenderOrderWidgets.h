#pragma once
// Widgets and components that tie the engine's renderers (particles,
// meshes, skeletons) into the widget toolkit's drawing order, and a few
// parameters for drawing programs.
// * UINGUIEffect: reports its effect material to its panel; when the panel
//   gives the widget's draw call a queue, the material takes it (while the
//   widget's own object is active).
// * UIInvisibleWidget / UIInvisibleWidgetOri / UIRenderWidget: fixed
//   geometry with no area (four points on a line) and an empty texture of
//   their own, so each gets a draw call and a queue but draws nothing.
//   UIRenderWidget hands its queue to its object's renderer before it is
//   drawn.
// * ModifyRenderQPanel (with a UIInvisibleWidget): the renderers under its
//   object, entered at start with their queue - 3000, are drawn at
//   offset + that + the widget's draw-call queue: an effect authored at
//   3000 + k draws k places after the widgets of that batch.
// * ModifyRenderQPanelOri: its object's renderer takes bindTarget's queue.
// * ModifyRenderQ: its object's renderer takes RenderQ at start.
// * ModifyRenderClip: "_WorldPanelClipArea" = (left, right, bottom, top) of
//   its widget in world units, through a property block, at start and every
//   frame.
// * FlickerControl: "_Range" on its texture widget's draw-call material.
// * LightDirSet: "_LightDir" on the shared material of the mesh renderers
//   under target.
// * UIEffectScale: scales its object by screen width / width at start.
// The per-draw hooks run in the renderers' "OnWillRenderObject" notice,
// after the panels have handed out this frame's queues. Main thread.

#include <map>
#include <memory>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/renderer_component.h"
#include "toolkit/UIWidget.h"

class UINGUIEffect : public kelvo::gui::UIWidget {
 public:
  UINGUIEffect() = default;
  UINGUIEffect(const UINGUIEffect& other) : UIWidget(other), curMaterial(other.curMaterial) {}
  std::unique_ptr<Component> Clone() const override { return std::make_unique<UINGUIEffect>(*this); }

  std::shared_ptr<kelvo::Material> curMaterial;
  int oldRq = 0;
  bool hasDestroyed = false;

  std::shared_ptr<kelvo::Material> material() const override { return curMaterial; }
  std::shared_ptr<kelvo::Texture2D> mainTexture() const override;
  void OnFill(kelvo::gui::UIGeometry& geometry) override;
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  kelvo::Multicast<int>::Token token_{};
  bool listening_ = false;
};

class UIInvisibleWidget : public kelvo::gui::UIWidget {
 public:
  UIInvisibleWidget();
  UIInvisibleWidget(const UIInvisibleWidget& other);
  std::unique_ptr<Component> Clone() const override { return std::make_unique<UIInvisibleWidget>(*this); }
  std::shared_ptr<kelvo::Texture2D> mainTexture() const override { return mTex; }
  void OnFill(kelvo::gui::UIGeometry& geometry) override;
  std::shared_ptr<kelvo::Texture2D> mTex;
};

class UIInvisibleWidgetOri : public UIInvisibleWidget {
 public:
  UIInvisibleWidgetOri() = default;
  UIInvisibleWidgetOri(const UIInvisibleWidgetOri&) = default;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<UIInvisibleWidgetOri>(*this); }
};

class UIRenderWidget : public UIInvisibleWidget {
 public:
  UIRenderWidget() = default;
  UIRenderWidget(const UIRenderWidget&) = default;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<UIRenderWidget>(*this); }
  std::shared_ptr<kelvo::Material> material() const override { return _mMat; }
  std::shared_ptr<kelvo::Material> _mMat;
  void OnWillRenderObject();
  void ReadFields(const kelvo::Fields& fields) override;
};

class ModifyRenderQPanel : public kelvo::Cloneable<ModifyRenderQPanel> {
 public:
  kelvo::Handle<UIInvisibleWidget> widget;
  int offset = 0;
  // Renderer -> its queue relative to 3000, entered at start.
  std::map<kelvo::RendererComponent*, std::pair<kelvo::Handle<kelvo::RendererComponent>, int>> dic;
  void OnWillRenderObject();
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Start() override;
};

class ModifyRenderQPanelOri : public kelvo::Cloneable<ModifyRenderQPanelOri> {
 public:
  kelvo::Handle<kelvo::gui::UIWidget> bindTarget;
  int renderQueue_ReadOnly = 0;
  kelvo::Handle<kelvo::RendererComponent> _renderer;
  void OnWillRenderObject();
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Start() override;
};

class ModifyRenderQ : public kelvo::Cloneable<ModifyRenderQ> {
 public:
  int RenderQ = 3000;
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Start() override;
};

class ModifyRenderClip : public kelvo::Cloneable<ModifyRenderClip> {
 public:
  kelvo::Handle<kelvo::gui::UIWidget> m_widget;
  kelvo::Handle<kelvo::RendererComponent> m_renderer;
  void UpdateClip(kelvo::gui::UIWidget* widget);

 protected:
  void Start() override;
  void Update() override;
};

class FlickerControl : public kelvo::Cloneable<FlickerControl> {
 public:
  float range = 0;
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Start() override;
};

class LightDirSet : public kelvo::Cloneable<LightDirSet> {
 public:
  kelvo::Handle<kelvo::Transform> target;
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Update() override;
};

class UIEffectScale : public kelvo::Cloneable<UIEffectScale> {
 public:
  float width = 1920;
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Start() override;
};

void RegisterRenderOrderWidgets();
