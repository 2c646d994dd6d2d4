/*
 * Keeps the list of enabled cameras and converts points between world, viewport and screen.
 * OnEnable and OnDisable maintain the list, allCameras filters and sorts it on each call, and main
 * takes the first tagged entry of that result. Screen conversions go through viewport coordinates,
 * and these use only the transform's position, so rotation and scale have no effect. The shared
 * list and the current camera hold handles, not raw pointers.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/log/json_excerpt.h"
#include "engine/render/screen.h"

namespace kelvo {
namespace {

struct CameraList {
  std::vector<Handle<Camera>> enabled;
  std::uint64_t nextOrder = 1;
};

CameraList& cameras() {
  static CameraList list;
  return list;
}

Handle<Camera>& currentCamera() {
  static Handle<Camera> current;
  return current;
}

}  // namespace

Camera* Camera::current() { return currentCamera().get(); }
void Camera::setCurrent(Camera* camera) {
  currentCamera() = camera != nullptr ? camera->handle<Camera>() : Handle<Camera>();
}

// Rounds to the nearest pixel (half of 1281 gives 641) and never goes below 1, so aspect and
// ScreenToWorldPoint cannot divide by zero.
int Camera::pixelWidth() const { return std::max(1, static_cast<int>(rect_.width * Screen::width() + 0.5f)); }
int Camera::pixelHeight() const { return std::max(1, static_cast<int>(rect_.height * Screen::height() + 0.5f)); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Vector3 eye = transform()->position();
  const float halfHeight = orthographicSize_;
  const float halfWidth = orthographicSize_ * aspect();
  // The view spans two half extents, hence the 0.5 scale and shift: with size 5 and aspect 2 the
  // half width is 10, and a point 5 to the right of the eye lands at 0.75. z becomes the distance
  // from the eye along the world axis.
  return {(world.x - eye.x) / halfWidth * 0.5f + 0.5f, (world.y - eye.y) / halfHeight * 0.5f + 0.5f, world.z - eye.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  const Vector3 eye = transform()->position();
  const float halfHeight = orthographicSize_;
  const float halfWidth = orthographicSize_ * aspect();
  return {eye.x + (viewport.x - 0.5f) * 2.0f * halfWidth, eye.y + (viewport.y - 0.5f) * 2.0f * halfHeight,
          eye.z + viewport.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const Vector3 v = WorldToViewportPoint(world);
  // The origin is left unrounded while the extent is in whole pixels; ScreenToWorldPoint uses the
  // same pair, so the two stay inverses. Change them together.
  return {rect_.x * Screen::width() + v.x * pixelWidth(), rect_.y * Screen::height() + v.y * pixelHeight(), v.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  const Vector3 viewport{(screen.x - rect_.x * Screen::width()) / pixelWidth(),
                         (screen.y - rect_.y * Screen::height()) / pixelHeight(), screen.z};
  return ViewportToWorldPoint(viewport);
}

void Camera::OnEnable() {
  // Each enabling takes a fresh number, so a camera switched off and on again moves behind others
  // of equal depth.
  enableOrder_ = cameras().nextOrder++;
  cameras().enabled.push_back(handle<Camera>());
}

void Camera::OnDisable() {
  auto& list = cameras().enabled;
  // Handles of destroyed cameras are swept out here too; alive is tested before get.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const Handle<Camera>& h) { return !h.alive() || h.get() == this; }),
             list.end());
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (const auto& camera : cameras().enabled) {
    // A listed camera can still be dead or inactive, so both are checked on each call.
    if (camera.alive() && camera->isActiveAndEnabled()) out.push_back(camera.get());
  }
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
    if (a->depth_ != b->depth_) return a->depth_ < b->depth_;
    return a->enableOrder_ < b->enableOrder_;
  });
  return out;
}

Camera* Camera::main() {
  for (Camera* camera : allCameras()) {
    if (camera->CompareTag("MainCamera")) return camera;
  }
  return nullptr;
}

void Camera::ReadFields(const Fields& fields) {
  fields.Read("orthographic", orthographic_);
  float size = orthographicSize_;
  // Goes through the setter so that a size of zero or less is ignored; the conversions divide by
  // it.
  if (fields.Read("orthographicSize", size)) setOrthographicSize(size);
  fields.Read("depth", depth_);
  fields.Read("backgroundColor", backgroundColor_);
  fields.Read("rect", rect_);
  if (const nlohmann::json* mask = fields.Get("cullingMask")) {
    if (mask->is_number_unsigned() || mask->is_number_integer()) {
      // A signed -1 converts to all 32 bits set, which selects every layer.
      cullingMask_ = mask->get<std::uint32_t>();
    } else if (mask->is_array()) {
      // A list of names replaces the mask, so an empty list leaves the camera with no layers.
      cullingMask_ = 0;
      for (const auto& name : *mask) {
        // Entries that are not strings share the -1 of unknown names: they are logged and skipped,
        // and the rest still count.
        const int layer = name.is_string() ? LayerMask::NameToLayer(name.get<std::string>()) : -1;
        if (layer < 0) {
          Log::Warning(fields.where() + ": unknown layer " + JsonExcerpt(name) + " in cullingMask");
        } else {
          cullingMask_ |= 1u << layer;
        }
      }
    }
  }
  fields.ReadEnum("clearFlags", kCameraClearFlagsNames, clearFlags_);
}

}  // namespace kelvo
