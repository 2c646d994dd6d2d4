#pragma once
// Material: a shader name, a main texture and a render queue. Draw calls
// carry the shader name and queue; backends know the few shaders by name
// ("Unlit/Transparent Colored" draws the texture tinted by the vertex colour,
// "Unlit/Transparent Grayed" draws it in grey). Shared by std::shared_ptr.

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/math/matrix4x4.h"
#include "engine/render/texture.h"

namespace kelvo {

namespace shaders {
inline constexpr const char* kColored = "Unlit/Transparent Colored";
inline constexpr const char* kGrayed = "Unlit/Transparent Grayed";
// The tutorial overlay: darkens everything but a hole (see guide_mask.h).
inline constexpr const char* kGuideMask = "Kelvo/Guide Mask";
}  // namespace shaders

// Queues: lower draws first. Transparent geometry starts at 3000.
namespace render_queue {
inline constexpr int kBackground = 1000;
inline constexpr int kGeometry = 2000;
inline constexpr int kTransparent = 3000;
inline constexpr int kOverlay = 4000;
}  // namespace render_queue

// Named values a drawing program reads beside the main texture: vectors,
// matrices, further textures and switched-on keywords.
struct MaterialProperties {
  std::map<std::string, std::array<float, 4>> vectors;
  std::map<std::string, Matrix4x4> matrices;
  std::map<std::string, std::shared_ptr<Texture2D>> textures;
  std::set<std::string> keywords;
  bool empty() const { return vectors.empty() && matrices.empty() && textures.empty() && keywords.empty(); }
};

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

  void SetVector(const std::string& name, std::array<float, 4> value) { properties_.vectors[name] = value; }
  void SetMatrix(const std::string& name, const Matrix4x4& value) { properties_.matrices[name] = value; }
  // A null texture removes the entry.
  void SetTexture(const std::string& name, std::shared_ptr<Texture2D> texture) {
    if (texture) properties_.textures[name] = std::move(texture);
    else properties_.textures.erase(name);
  }
  void EnableKeyword(const std::string& keyword) { properties_.keywords.insert(keyword); }
  void DisableKeyword(const std::string& keyword) { properties_.keywords.erase(keyword); }
  bool IsKeywordEnabled(const std::string& keyword) const { return properties_.keywords.count(keyword) != 0; }
  const MaterialProperties& properties() const { return properties_; }

 private:
  std::string shader_ = shaders::kColored;
  std::shared_ptr<Texture2D> mainTexture_;
  int renderQueue_ = -1;
  std::string name_;
  MaterialProperties properties_;
};

}  // namespace kelvo
