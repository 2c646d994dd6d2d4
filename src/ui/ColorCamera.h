#pragma once
// ColorCamera: at start, gives a camera the whole screen (viewport (0, 0) to
// (1, 1)) and puts it at a fixed world position. The camera is the one set
// here or, when none is, the camera on this component's own object; without
// either it does nothing. Main thread.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vector3.h"
#include "engine/render/camera.h"

class ColorCamera : public kelvo::Cloneable<ColorCamera> {
 public:
  ColorCamera() = default;
  ColorCamera(const ColorCamera&) = default;

  kelvo::Handle<kelvo::Camera> camera;
  kelvo::Vector3 originPos;

  void Apply();
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Start() override { Apply(); }
};
