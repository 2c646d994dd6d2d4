#pragma once
// Camera: a component that looks at the scene through an orthographic view
// (the only kind the shell draws). Cameras draw in order of `depth` (lower
// first; equal depths in the order they were enabled), each drawing the draw
// commands whose layer is in its culling mask. Main thread.
//
// World to screen: a camera at (px, py) with orthographic size s on a screen
// of W x H pixels shows world x in px ± s * W / H and world y in py ± s;
// screen pixels count from the bottom-left.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector3.h"
#include "engine/render/layers.h"

namespace kelvo {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
// The names templates and scripts use.
inline constexpr auto kCameraClearFlagsNames =
    DescribeEnum<CameraClearFlags>({{"Skybox", CameraClearFlags::Skybox},
                                    {"SolidColor", CameraClearFlags::SolidColor},
                                    {"Depth", CameraClearFlags::Depth},
                                    {"Nothing", CameraClearFlags::Nothing}});

class Camera : public Cloneable<Camera> {
 public:
  Camera() = default;
  Camera(const Camera& other) = default;

  bool orthographic() const { return orthographic_; }
  void setOrthographic(bool orthographic) { orthographic_ = orthographic; }
  float orthographicSize() const { return orthographicSize_; }
  void setOrthographicSize(float size) { orthographicSize_ = size > 0.0f ? size : orthographicSize_; }
  float depth() const { return depth_; }
  void setDepth(float depth) { depth_ = depth; }
  std::uint32_t cullingMask() const { return cullingMask_; }
  void setCullingMask(std::uint32_t mask) { cullingMask_ = mask; }
  CameraClearFlags clearFlags() const { return clearFlags_; }
  void setClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
  const Color& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const Color& color) { backgroundColor_ = color; }
  // Normalized viewport on the screen (0..1, bottom-left origin).
  const Rect& rect() const { return rect_; }
  void setRect(const Rect& rect) { rect_ = rect; }

  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  // Screen pixels (bottom-left origin; z kept) <-> world.
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  // Normalized viewport (0..1) <-> world.
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;

  // Enabled cameras on active objects, in drawing order.
  static std::vector<Camera*> allCameras();
  // The first enabled camera tagged "MainCamera", or null.
  static Camera* main();
  // The camera a renderer is being prepared for (inside the
  // "OnWillRenderObject" notice), else null.
  static Camera* current();
  static void setCurrent(Camera* camera);

  void ReadFields(const Fields& fields) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool orthographic_ = true;
  float orthographicSize_ = 1.0f;
  float depth_ = 0.0f;
  std::uint32_t cullingMask_ = LayerMask::kEverything;
  CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
  Color backgroundColor_{0.19f, 0.30f, 0.47f, 0.0f};
  Rect rect_{0, 0, 1, 1};
  std::uint64_t enableOrder_ = 0;
};

}  // namespace kelvo
