#pragma once
// Material: a shader name, a main texture and a render queue. Draw calls
// carry the shader name and queue; backends know the few shaders by name
// ("Unlit/Transparent Colored" draws the texture tinted by the vertex colour,
// "Unlit/Transparent Grayed" draws it in grey). Shared by std::shared_ptr.

#include <memory>
#include <string>

#include "engine/render/texture.h"

namespace kelvo {

namespace shaders {
inline constexpr const char* kColored = "Unlit/Transparent Colored";
inline constexpr const char* kGrayed = "Unlit/Transparent Grayed";
}  // namespace shaders

// Queues: lower draws first. Transparent geometry starts at 3000.
namespace render_queue {
inline constexpr int kBackground = 1000;
inline constexpr int kGeometry = 2000;
inline constexpr int kTransparent = 3000;
inline constexpr int kOverlay = 4000;
}  // namespace render_queue

class Material {
 public:
  Material() = default;
  explicit Material(std::string shader, std::shared_ptr<Texture2D> texture = nullptr)
      : shader_(std::move(shader)), mainTexture_(std::move(texture)) {}

  const std::string& shader() const { return shader_; }
  void setShader(std::string shader) { shader_ = std::move(shader); }
  const std::shared_ptr<Texture2D>& mainTexture() const { return mainTexture_; }
  void setMainTexture(std::shared_ptr<Texture2D> texture) { mainTexture_ = std::move(texture); }
  // -1 means the shader's own queue (transparent, 3000).
  int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : render_queue::kTransparent; }
  void setRenderQueue(int queue) { renderQueue_ = queue; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

 private:
  std::string shader_ = shaders::kColored;
  std::shared_ptr<Texture2D> mainTexture_;
  int renderQueue_ = -1;
  std::string name_;
};

}  // namespace kelvo
