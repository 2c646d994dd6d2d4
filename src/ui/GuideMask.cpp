/*
 * Keeps the state of the tutorial hole and writes it into the overlay's material on each draw.
 * OnEnable hooks the texture's onRender and hitTest. The public ShowMask with the follow duration
 * only stores a request; the next draw enters OnRender, which recomputes the matrix when following
 * or a single refresh is due and then writes the values. InsideHole tests presses with that same
 * stored matrix, so the pressable rectangle matches the hole as of its last refresh.
 */
#include "ui/GuideMask.h"

#include "base/Logger.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/guide_mask.h"
#include "engine/time/time.h"
#include "toolkit/UIAtlas.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UISprite.h"
#include "toolkit/UITexture.h"

namespace gui = kelvo::gui;
using kelvo::Matrix4x4;
using kelvo::Vector3;

gui::UITexture* GuideMask::overlay() const { return m_texture.get(); }

void GuideMask::OnEnable() {
  gui::UITexture* texture = GetComponentInChildren<gui::UITexture>(true);
  gui::UIPanel* panel = GetComponentInParent<gui::UIPanel>(true);
  if (texture == nullptr) {
    Logger::Warning("GuideMask \"" + gameObject()->name() + "\": no texture widget below it for the overlay");
    return;
  }
  m_texture = texture->handle<gui::UITexture>();
  m_uiPanel = panel != nullptr ? panel->handle<gui::UIPanel>() : kelvo::Handle<gui::UIPanel>();
  // The offset is a difference of two world positions, so it is turned into the root's units with
  // MultiplyVector, which leaves the root's own translation out.
  Vector3 offset = panel != nullptr ? transform()->position() - panel->transform()->position() : Vector3();
  if (const gui::UIRoot* root = GetComponentInParent<gui::UIRoot>(true)) {
    offset = root->transform()->worldToLocalMatrix().MultiplyVector(offset);
  }
  m_startVertexOffset = offset;
  texture->setShader(kelvo::shaders::kGuideMask);
  // The texture may outlive this component, so both callbacks hold a weak handle. Once the mask is
  // gone, hitTest returns true and the overlay takes presses over its whole area.
  kelvo::Handle<GuideMask> self = handle<GuideMask>();
  texture->onRender = [self](kelvo::Material& material) {
    if (GuideMask* mask = self.get()) mask->OnRender(material);
  };
  texture->hitTest = [self](const Vector3& world) {
    const GuideMask* mask = self.get();
    return mask == nullptr || !mask->InsideHole(world);
  };
}

void GuideMask::OnDisable() {
  if (gui::UITexture* texture = m_texture.get()) {
    texture->onRender = nullptr;
    texture->hitTest = nullptr;
  }
}

void GuideMask::ShowMask(float atten, gui::UIWidget* target, MaskType maskType, float alpha, float followTargetDuration,
                         float scale, const Vector3& offset) {
  currentAtten = atten;
  currentTarget = target != nullptr ? target->handle<gui::UIWidget>() : kelvo::Handle<gui::UIWidget>();
  curretnMaskType = maskType;
  currentAlpha = alpha;
  m_scale = scale;
  m_offset = offset;
  targetTweenDuration = followTargetDuration;
  // The sign of the duration picks the mode: 2 follows for two seconds, -1 follows until
  // ResetMask, and 0 takes the target's place once through refreshOnce_.
  tempFollow = followTargetDuration > 0;
  isAlwaysFollow = followTargetDuration < 0;
  timer = 0;
  showing_ = true;
  refreshOnce_ = true;
}

void GuideMask::ResetMask() {
  isAlwaysFollow = false;
  tempFollow = false;
  timer = 0;
  currentTarget = kelvo::Handle<gui::UIWidget>();
  showing_ = false;
}

void GuideMask::Update() {
  if (!tempFollow) return;
  timer += kelvo::Time::deltaTime();
  if (timer > targetTweenDuration) {
    tempFollow = false;
    timer = 0;
  }
}

void GuideMask::OnApplicationFocus(bool focused) {
  if (focused && materialSeen_) refreshOnce_ = true;
}

void GuideMask::OnRender(kelvo::Material& material) {
  materialSeen_ = true;
  // When the target has been destroyed the request stays pending and the stored matrix is written
  // unchanged.
  if (showing_ && (following() || refreshOnce_) && currentTarget.alive()) {
    refreshOnce_ = false;
    ShowMask(material, currentAtten, curretnMaskType, currentTarget.get());
    return;
  }
  WriteValues(material);
}

void GuideMask::ComputeMatrix() {
  const gui::UIWidget* target = currentTarget.get();
  if (target == nullptr) return;
  const float w = static_cast<float>(target->width());
  const float h = static_cast<float>(target->height());
  // An empty target or a scale of 0 or less would divide by zero or flip the area, so the previous
  // matrix is kept.
  if (w <= 0 || h <= 0 || m_scale <= 0) return;
  const kelvo::Vector2 pivot = target->pivotOffset();
  // Read from right to left: overlay space to world, world to target space, then scaled and
  // shifted so the target's rectangle becomes 0 to 1. For width 200, pivot.x 0.5 and scale 1,
  // local x -100 gives -0.5 + 0.5 = 0 and x 100 gives 1. With scale 2, x -200 gives 0, so the hole
  // grows around the pivot.
  const Matrix4x4 area = Matrix4x4::Translate(Vector3(pivot.x, pivot.y, 0)) *
                         Matrix4x4::Scale(Vector3(1.0f / w / m_scale, 1.0f / h / m_scale, 0));
  m_MaskAreaMatrix = area * target->transform()->worldToLocalMatrix() * transform()->localToWorldMatrix();
}

void GuideMask::ShowMask(kelvo::Material& material, float atten, MaskType maskType, gui::UIWidget* target) {
  if (target == nullptr) return;  // no valid target: nothing to refresh
  currentAtten = atten;
  curretnMaskType = maskType;
  ComputeMatrix();
  WriteValues(material);
}

void GuideMask::WriteValues(kelvo::Material& material) const {
  namespace gm = kelvo::guide_mask;
  if (gui::UITexture* texture = m_texture.get(); texture != nullptr && texture->alpha() != currentAlpha) {
    texture->setAlpha(currentAlpha);  // drawn so from the next frame
  }
  const Vector3 vertexOffset = m_startVertexOffset + m_offset;
  material.SetInputVector("vertexOffset", {vertexOffset.x, vertexOffset.y, vertexOffset.z, 0});
  material.SetMatrix(gm::kWorldToOverlay, transform()->worldToLocalMatrix());
  if (!showing_) {
    material.SetInputVector(gm::kClipAtten, {0.5f, 0, 0, 0});
    return;
  }
  material.SetInputVector(gm::kClipAtten, {currentAtten, 1, 0, 0});
  std::shared_ptr<kelvo::Texture2D> mask;
  std::array<float, 4> offset{1, 1, 0, 0};
  const gui::UIWidget* target = currentTarget.get();
  if (curretnMaskType == MaskType::UITexture) {
    // A target of another kind, or none, fails the cast and leaves the mask picture null.
    if (const auto* texture = dynamic_cast<const gui::UITexture*>(target)) mask = texture->mainTexture();
  } else if (curretnMaskType == MaskType::UISprite) {
    const auto* sprite = dynamic_cast<const gui::UISprite*>(target);
    const gui::UISpriteData* data = sprite != nullptr ? sprite->GetAtlasSprite() : nullptr;
    mask = sprite != nullptr && sprite->atlas() != nullptr ? sprite->atlas()->texture() : nullptr;
    if (data != nullptr && mask && mask->width() > 0 && mask->height() > 0) {
      const float W = static_cast<float>(mask->width()), H = static_cast<float>(mask->height());
      // Scale and offset of the sprite within its atlas, with y flipped because data->y counts
      // from the top. A 64 by 32 sprite at (64, 32) in a 256 by 128 atlas gives {0.25, 0.25, 0.25,
      // 0.5}, the last being (128 - 32 - 32) / 128.
      offset = {data->width / W, data->height / H, data->x / W, (H - data->y - data->height) / H};
    }
  }
  material.SetTexture(gm::kMaskTexture, mask);
  material.SetInputVector(gm::kMaskOffset, offset);
  if (curretnMaskType == MaskType::UISprite) {
    material.EnableKeyword(gm::kSpriteKeyword);
  } else {
    material.DisableKeyword(gm::kSpriteKeyword);
  }
  material.SetMatrix(gm::kWorldToMask, m_MaskAreaMatrix);
}

// Goes from world to overlay space and on to the target's 0 to 1 square, edges included. Only the
// rectangle is tested, so with a sprite or texture mask its transparent parts also let presses
// through.
bool GuideMask::InsideHole(const Vector3& world) const {
  if (!showing_ || !currentTarget.alive()) return false;
  const Vector3 point = m_MaskAreaMatrix.MultiplyPoint3x4(transform()->worldToLocalMatrix().MultiplyPoint3x4(world));
  return point.x >= 0 && point.x <= 1 && point.y >= 0 && point.y <= 1;
}
