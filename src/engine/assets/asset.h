#pragma once
// Asset: something loaded from the built-in resources folder or an asset
// bundle (a text, an object template, an animation clip, a texture, an audio
// clip). Main thread only.
//
// Ownership: assets are shared (std::shared_ptr<Asset>); whoever uses one
// keeps a shared pointer, caches included. Destroying an asset (an asset
// bundle unloaded with destroy) releases its contents at once and turns its
// handles dead; holders keep a valid but empty object.

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace kelvo {

class Asset : public Object {
 public:
  // The type name bundles and loaders use: "TextAsset", "GameObject",
  // "AnimationClip", "Texture2D", "AudioClip", ...
  const std::string& typeName() const { return typeName_; }
  // Releases the contents now and kills every handle; a second call does
  // nothing.
  void DestroyAsset();
  bool destroyed() const { return isDestroying(); }

 protected:
  Asset(std::string name, std::string typeName) : Object(std::move(name)), typeName_(std::move(typeName)) {}
  // Drops what the asset holds (texts, pixels, samples).
  virtual void ReleaseContents() {}

 private:
  void DestroyNow() override { DestroyAsset(); }
  std::string typeName_;
};

// Raw text or bytes.
class TextAsset final : public Asset {
 public:
  static constexpr const char* kTypeName = "TextAsset";
  TextAsset(std::string name, std::string bytes) : Asset(std::move(name), kTypeName), bytes_(std::move(bytes)) {}
  const std::string& text() const { return bytes_; }
  const std::string& bytes() const { return bytes_; }

 private:
  void ReleaseContents() override { bytes_.clear(); }
  std::string bytes_;
};

// An object template (the JSON node format of engine/assets/instantiate.h),
// parsed and kept; each Instantiate builds a fresh tree from it.
class ObjectTemplate final : public Asset {
 public:
  static constexpr const char* kTypeName = "GameObject";
  // `source` names the template in warnings (its resource path or key).
  ObjectTemplate(std::string name, nlohmann::json node, std::string source);
  const nlohmann::json& node() const { return node_; }
  const std::string& source() const { return source_; }
  // Whether this node or a node below it carries a component of one of the
  // given type names.
  bool HasComponentType(std::initializer_list<std::string_view> typeNames, bool includeChildren) const;

 private:
  void ReleaseContents() override { node_ = nlohmann::json::object(); }
  nlohmann::json node_;
  std::string source_;
};

// An image that can give its pixels as a JPEG file (textures do).
class EncodableImage {
 public:
  virtual ~EncodableImage() = default;
  // JPEG bytes at `quality` (1..100), or empty on failure.
  virtual std::string EncodeToJPG(int quality) const = 0;
};

// What a load hands back: an asset, or a fresh scene object made from an
// object template. The asset is shared; the scene object is held weakly
// (the scene owns it).
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}                                           // NOLINT: null converts implicitly
  ObjectRef(std::shared_ptr<Asset> asset) : asset_(std::move(asset)) {}  // NOLINT: an asset is an object
  ObjectRef(GameObject* object) : gameObject_(object) {}                 // NOLINT: so is a scene object

  explicit operator bool() const { return object() != nullptr; }
  bool isGameObject() const { return gameObject_.alive(); }
  GameObject* gameObject() const { return gameObject_.get(); }
  const std::shared_ptr<Asset>& asset() const { return asset_; }
  // The asset as T (null when it is none or another type).
  template <class T>
  std::shared_ptr<T> As() const {
    return std::dynamic_pointer_cast<T>(asset_);
  }
  // The object itself, or null when empty, destroyed or dead.
  Object* object() const;
  // The name of the object, or "" when empty.
  std::string name() const;

 private:
  std::shared_ptr<Asset> asset_;
  Handle<GameObject> gameObject_;
};

}  // namespace kelvo
