// The "Texture2D" asset loader: PNG and JPEG bytes from the resources folder
// or an asset bundle become a Texture2D named after the asset.
#include "engine/assets/asset_loaders.h"
#include "engine/render/texture.h"

namespace kelvo {
namespace {

// The registry's callers name the asset and its source in their messages;
// the reason is enough here.
std::shared_ptr<Asset> DecodeTexture(const std::string& name, const std::string& bytes, const std::string& /*source*/,
                                     std::string* error) {
  auto texture = std::make_shared<Texture2D>();
  if (!texture->LoadImage(bytes, error)) return nullptr;
  texture->setName(name);
  return texture;
}

}  // namespace

void RegisterTextureLoader() {
  AssetLoaders::Register({Texture2D::kTypeName, {".png", ".jpg", ".jpeg"}, &DecodeTexture});
}

}  // namespace kelvo
