#pragma once
// The draw list: what one frame draws, in order. Sources (the widget
// toolkit's panels, anything else that draws) submit draw commands during the
// collect step; the renderer then orders them per camera (cameras by depth,
// within a camera by render queue, equal queues in submission order) into one
// list that the backend draws front to back as given. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/render/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace kelvo {

struct Vertex {
  Vector3 position;  // world space
  Vector2 uv;        // texture space, v bottom-up
  Color color = Color::white();
};

// A batch of quads: every 4 vertices are one quad in the order bottom-left,
// top-left, top-right, bottom-right.
struct DrawCommand {
  std::vector<Vertex> vertices;
  std::shared_ptr<Texture2D> texture;  // null: solid vertex colour
  std::string shader = shaders::kColored;
  int renderQueue = render_queue::kTransparent;
  int layer = 0;
  // World-space clip rectangle; pixels outside are not drawn, and with a
  // softness the last `softness` world units inside each edge fade out.
  bool clipped = false;
  Rect clip;
  Vector2 softness;
  // The material's named values, for drawing programs that read them.
  std::shared_ptr<const MaterialProperties> properties;
  std::string name;  // for diagnostics (the panel and batch that made it)
  // Opaque id of the source (a panel's instance id), for diagnostics.
  std::int64_t sourceId = 0;
};

// A camera as it was when the frame was collected.
struct CameraView {
  std::string name;
  float depth = 0.0f;
  Vector3 position;
  float orthographicSize = 1.0f;
  std::uint32_t cullingMask = LayerMask::kEverything;
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor;
  Rect pixelRect;  // on the screen, pixels from the bottom-left
  // Enabled image effects on the camera's object, in component order.
  std::vector<Handle<ImageEffect>> effects;
  // World to screen pixels (bottom-left origin).
  Vector2 WorldToScreen(const Vector3& world) const;
};

struct DrawItem {
  int camera = 0;   // index into Frame::cameras
  int command = 0;  // index into Frame::commands
};

struct Frame {
  int screenWidth = 0;
  int screenHeight = 0;
  std::vector<CameraView> cameras;    // in drawing order
  std::vector<DrawCommand> commands;  // as submitted
  std::vector<DrawItem> order;        // what to draw, in order
  std::uint64_t number = 0;           // the frame count when collected
};

}  // namespace kelvo
