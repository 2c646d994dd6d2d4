#pragma once
// Material: a drawing program (shader) name, a main texture, a render queue
// and named parameters (floats and four-float vectors). Shared by
// std::shared_ptr; a renderer's private copy is a Material copied from the
// shared one.
//
// Parameter names map to class-wide ids (Shader::PropertyToID), so hot
// paths set them without string work. A MaterialPropertyBlock carries
// parameters for one renderer on top of its shared material, leaving the
// material untouched.
//
// Which programs the backends draw for real, and which are only recorded:
// * "Unlit/Transparent Colored": the texture tinted by the vertex colour.
// * "Unlit/Transparent Grayed": the same in grey.
// * "Hidden/Unlit/Skeleton 0", "... 1", "... 2": coloured, clipped by 0, 1
//   or 2 levels of "_ClipRange<i>", "_ClipArgs<i>", "_ClipOffset<i>" (see
//   ProgramClip in renderer_component.h: the levels' rectangles meet, the
//   softness comes from the sharpness; rotation is not drawn).
// * "Hidden/FourTapBlur": the image effect pass of Graphics::Blit (the
//   average of four bilinear taps at "_TapOffsets").
// Any other program draws as coloured; its parameters ("_WorldPanelClipArea",
// "_Range", "_LightDir", ...) are recorded on the material or block for the
// components and tests that read them. Main thread.

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/matrix4x4.h"
#include "engine/math/vector4.h"
#include "engine/render/texture.h"

namespace kelvo {

namespace shaders {
inline constexpr const char* kColored = "Unlit/Transparent Colored";
inline constexpr const char* kGrayed = "Unlit/Transparent Grayed";
// The tutorial overlay: darkens everything but a hole (see guide_mask.h).
inline constexpr const char* kGuideMask = "Kelvo/Guide Mask";
inline constexpr const char* kSkeletonPrefix = "Hidden/Unlit/Skeleton ";
inline constexpr const char* kFourTapBlur = "Hidden/FourTapBlur";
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

// A drawing program by name. `Find` gives the one shared instance per name;
// `isSupported` is true for the programs the backends draw (listed above)
// and for any other name (drawn as coloured), false only for the empty name.
class Shader {
 public:
  explicit Shader(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  bool isSupported() const { return !name_.empty(); }
  static std::shared_ptr<Shader> Find(std::string_view name);
  // Class-wide ids of parameter names: the same name always gives the same
  // id; ids count from 1.
  static int PropertyToID(std::string_view name);
  static const std::string& PropertyName(int id);

 private:
  std::string name_;
};

// Parameters by id: floats are kept as (value, 0, 0, 0).
class ShaderProperties {
 public:
  void SetVector(int id, const Vector4& value);
  void SetFloat(int id, float value) { SetVector(id, Vector4{value, 0, 0, 0}); }
  bool Has(int id) const { return Find(id) != nullptr; }
  Vector4 GetVector(int id) const;
  float GetFloat(int id) const { return GetVector(id).x; }
  bool empty() const { return values_.empty(); }
  void Clear() { values_.clear(); }
  const std::vector<std::pair<int, Vector4>>& values() const { return values_; }

 private:
  const Vector4* Find(int id) const;
  std::vector<std::pair<int, Vector4>> values_;
};

class MaterialPropertyBlock {
 public:
  void SetFloat(std::string_view name, float value) { properties_.SetFloat(Shader::PropertyToID(name), value); }
  void SetFloat(int id, float value) { properties_.SetFloat(id, value); }
  void SetVector(std::string_view name, const Vector4& value) {
    properties_.SetVector(Shader::PropertyToID(name), value);
  }
  void SetVector(int id, const Vector4& value) { properties_.SetVector(id, value); }
  float GetFloat(std::string_view name) const { return properties_.GetFloat(Shader::PropertyToID(name)); }
  Vector4 GetVector(std::string_view name) const { return properties_.GetVector(Shader::PropertyToID(name)); }
  Vector4 GetVector(int id) const { return properties_.GetVector(id); }
  bool Has(int id) const { return properties_.Has(id); }
  bool isEmpty() const { return properties_.empty(); }
  void Clear() { properties_.Clear(); }
  const ShaderProperties& properties() const { return properties_; }

 private:
  ShaderProperties properties_;
};

class Material {
 public:
  Material() = default;
  explicit Material(std::string shader, std::shared_ptr<Texture2D> texture = nullptr)
      : shader_(std::move(shader)), mainTexture_(std::move(texture)) {}
  // A copy: program, texture, queue, parameters and name.
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;

  const std::string& shader() const { return shader_; }
  void setShader(std::string shader) { shader_ = std::move(shader); }
  const std::shared_ptr<Texture2D>& mainTexture() const { return mainTexture_; }
  void setMainTexture(std::shared_ptr<Texture2D> texture) { mainTexture_ = std::move(texture); }
  // -1 means the shader's own queue (transparent, 3000).
  int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : render_queue::kTransparent; }
  void setRenderQueue(int queue) { renderQueue_ = queue; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // Not saved with a scene (private copies made at run time).
  bool dontSave() const { return dontSave_; }
  void setDontSave(bool value) { dontSave_ = value; }

  void SetFloat(std::string_view name, float value) { properties_.SetFloat(Shader::PropertyToID(name), value); }
  void SetFloat(int id, float value) { properties_.SetFloat(id, value); }
  void SetVector(std::string_view name, const Vector4& value) {
    properties_.SetVector(Shader::PropertyToID(name), value);
  }
  void SetVector(int id, const Vector4& value) { properties_.SetVector(id, value); }
  float GetFloat(std::string_view name) const { return properties_.GetFloat(Shader::PropertyToID(name)); }
  float GetFloat(int id) const { return properties_.GetFloat(id); }
  Vector4 GetVector(std::string_view name) const { return properties_.GetVector(Shader::PropertyToID(name)); }
  Vector4 GetVector(int id) const { return properties_.GetVector(id); }
  bool HasProperty(std::string_view name) const { return properties_.Has(Shader::PropertyToID(name)); }
  bool HasProperty(int id) const { return properties_.Has(id); }
  const ShaderProperties& properties() const { return properties_; }

  void SetInputVector(const std::string& name, std::array<float, 4> value) { inputs_.vectors[name] = value; }
  void SetMatrix(const std::string& name, const Matrix4x4& value) { inputs_.matrices[name] = value; }
  // A null texture removes the entry.
  void SetTexture(const std::string& name, std::shared_ptr<Texture2D> texture) {
    if (texture)
      inputs_.textures[name] = std::move(texture);
    else
      inputs_.textures.erase(name);
  }
  void EnableKeyword(const std::string& keyword) { inputs_.keywords.insert(keyword); }
  void DisableKeyword(const std::string& keyword) { inputs_.keywords.erase(keyword); }
  bool IsKeywordEnabled(const std::string& keyword) const { return inputs_.keywords.count(keyword) != 0; }
  // The named vectors, matrices, textures and keywords a program reads.
  const MaterialProperties& inputs() const { return inputs_; }

 private:
  std::string shader_ = shaders::kColored;
  std::shared_ptr<Texture2D> mainTexture_;
  int renderQueue_ = -1;
  std::string name_;
  bool dontSave_ = false;
  ShaderProperties properties_;
  MaterialProperties inputs_;
};

}  // namespace kelvo
