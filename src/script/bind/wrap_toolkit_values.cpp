// The small value types the toolkit's members take (Vector2, Color, Rect,
// Vector4) and the render classes (Texture2D, Camera, Screen).

#include "script/bind/ToolkitWrap.h"

namespace LuaFramework::bind::toolkit_wrap {

// --- value types ----------------------------------------------------------

void RegisterValueTypes(lua_State* L) {
  // Factories are told apart by their arguments: two numbers or none. magnitude is computed from
  // the vector and so cannot be assigned, while x and y can.
  Class<Vector2>(L, "Vector2")
      .Factory([](float x, float y) { return Vector2(x, y); }, {"x", "y"})
      .Factory([] { return Vector2(); })
      .Field("x", &Vector2::x)
      .Field("y", &Vector2::y)
      .ReadOnly("magnitude", &Vector2::magnitude);
  // With three arguments the alpha is left to the Color constructor. The named colours call a
  // function on each read, so no shared colour object is kept by the binding.
  Class<Color>(L, "Color")
      .Factory([](float r, float g, float b, float a) { return Color(r, g, b, a); }, {"r", "g", "b", "a"})
      .Factory([](float r, float g, float b) { return Color(r, g, b); }, {"r", "g", "b"})
      .Factory([] { return Color(); })
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a)
      .StaticReadOnly("white", [] { return Color::white(); })
      .StaticReadOnly("black", [] { return Color::black(); })
      .StaticReadOnly("clear", [] { return Color::clear(); })
      .StaticReadOnly("red", [] { return Color::red(); })
      .StaticReadOnly("green", [] { return Color::green(); })
      .StaticReadOnly("blue", [] { return Color::blue(); })
      .StaticReadOnly("gray", [] { return Color::gray(); });
  Class<Rect>(L, "Rect")
      .Factory([](float x, float y, float w, float h) { return Rect(x, y, w, h); }, {"x", "y", "width", "height"})
      .Factory([] { return Rect(); })
      .Field("x", &Rect::x)
      .Field("y", &Rect::y)
      .Field("width", &Rect::width)
      .Field("height", &Rect::height);
  // The components are plain fields, so scripts can change one without building a new vector.
  Class<Vector4>(L, "Vector4")
      .Factory(
          [](float x, float y, float z, float w) {
            // Braces fill the members in the order x, y, z, w, which must agree with the argument
            // names given after the lambda.
            return Vector4{x, y, z, w};
          },
          {"x", "y", "z", "w"})
      .Factory([] { return Vector4{}; })
      .Field("x", &Vector4::x)
      .Field("y", &Vector4::y)
      .Field("z", &Vector4::z)
      .Field("w", &Vector4::w);
}

// --- render ---------------------------------------------------------------

void RegisterRender(lua_State* L) {
  kelvo::RegisterTextureLoader();  // the scripts' loads of pictures need it, whatever else is linked
  RegisterEnum(L, "TexturePixelFormat", kelvo::kTexturePixelFormatNames);
  RegisterEnum(L, "TextureFiltering", kelvo::kTextureFilteringNames);
  // Shared by both texture factories and captured by value, because the factories are still called
  // long after this function has returned and its locals are gone.
  const auto checkSize = [](int width, int height) {
    // The product is widened to long long before multiplying: 65536 x 65536 is 4294967296, which
    // would overflow an int. The limit of 1 << 26 is 67108864 pixels, so 8192 x 8192 just passes
    // and 8193 x 8192 throws. Zero is allowed for either side, negatives are not.
    if (width < 0 || height < 0 || static_cast<long long>(width) * height > (1LL << 26))
      throw BindError("no texture of " + std::to_string(width) + "x" + std::to_string(height));
  };
  // The size and pixel format are fixed once the texture is made, so they are read-only; filtering
  // and the anisotropic level can be changed later. EncodeToJPG has a form without arguments that
  // uses quality 100.
  Class<Texture2D>(L, "Texture2D")
      .Base<kelvo::Asset>()
      .Factory(
          [checkSize](int width, int height) {
            // Must come before the construction, so that a refused size never reaches the
            // Texture2D constructor.
            checkSize(width, height);
            // Held by a shared_ptr, so the texture lives as long as any owner, on the script side
            // or in the toolkit, still shares it.
            return std::make_shared<Texture2D>(width, height);
          },
          {"width", "height"})
      .Factory(
          [checkSize](int width, int height, int format, bool mipmaps) {
            // The size is checked first here as well; only then is the format number converted, so
            // a call wrong in both ways reports the size.
            checkSize(width, height);
            return std::make_shared<Texture2D>(width, height, EnumValue(kelvo::kTexturePixelFormatNames, format),
                                               mipmaps);
          },
          {"width", "height", "pixelFormat", "hasMipmaps"})
      .ReadOnly("width", &Texture2D::width)
      .ReadOnly("height", &Texture2D::height)
      .ReadOnly("pixelFormat", [](const Texture2D& t) { return static_cast<int>(t.pixelFormat()); })
      .ReadOnly("hasMipmaps", &Texture2D::hasMipmaps)
      .Property("anisotropicLevel", &Texture2D::anisotropicLevel, &Texture2D::setAnisotropicLevel)
      .Property(
          "filtering", [](Texture2D& t) { return static_cast<int>(t.filtering()); },
          [](Texture2D& t, int filtering) { t.setFiltering(EnumValue(kelvo::kTextureFilteringNames, filtering)); })
      .Method("LoadImage",
              [](Texture2D& t, const Bytes& bytes) {
                // The view borrows the script's bytes without copying them and is meant for the
                // length of this call only. The size is passed along because picture data may
                // contain zero bytes, which would cut short a plain C string.
                return t.LoadImage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
              },
              {"bytes"})
      .Method("EncodeToPNG", [](const Texture2D& t) { return t.EncodeToPNG(); })
      .Method("EncodeToJPG", [](const Texture2D& t) { return t.EncodeToJPG(100); })
      .Method("EncodeToJPG", [](const Texture2D& t, int quality) { return t.EncodeToJPG(quality); }, {"quality"})
      .Method("GetPixel", [](const Texture2D& t, int x, int y) { return t.GetPixel(x, y); }, {"x", "y"})
      .Method("SetPixel",
              [](Texture2D& t, int x, int y, const Color& c) {
                // NaN reads as 0 (a clamp would pass it through to the cast).
                auto byte = [](float v) {
                  // Maps 0..1 to 0..255, and adding 0.5 makes the cast round to nearest: 0.5 gives
                  // 127.5 + 0.5 = 128, 1 gives 255.5 and so 255. Values above 1 are capped first,
                  // so 2 also gives 255, and negatives give 0.
                  return static_cast<std::uint8_t>((v > 0.0f ? std::min(v, 1.0f) : 0.0f) * 255.0f + 0.5f);
                };
                // Only stores the pixel. Marking the texture as changed is a separate step, Apply,
                // so a script can set many pixels and then call it once.
                t.SetPixel32(x, y, {byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
              },
              {"x", "y", "color"})
      .Method("Apply", [](Texture2D& t) { t.MarkChanged(); });

  RegisterEnum(L, "CameraClearFlags", kelvo::kCameraClearFlagsNames);
  // Most settings go through the camera's setters, and the pixel size and aspect are read-only.
  // The four point conversions take and return values without altering the camera. clearFlags is
  // cast to a number on reading and converted back with its name table on writing. main and
  // allCameras need no instance.
  Class<Camera>(L, "Camera")
      .Base<Behaviour>()
      .Property("orthographic", &Camera::orthographic, &Camera::setOrthographic)
      .Property("orthographicSize", &Camera::orthographicSize, &Camera::setOrthographicSize)
      .Property("depth", &Camera::depth, &Camera::setDepth)
      .Property("cullingMask", &Camera::cullingMask, &Camera::setCullingMask)
      .Property(
          "clearFlags", [](Camera& c) { return static_cast<int>(c.clearFlags()); },
          [](Camera& c, int flags) { c.setClearFlags(EnumValue(kelvo::kCameraClearFlagsNames, flags)); })
      .Property("backgroundColor", &Camera::backgroundColor, &Camera::setBackgroundColor)
      .Property("rect", &Camera::rect, &Camera::setRect)
      .ReadOnly("pixelWidth", &Camera::pixelWidth)
      .ReadOnly("pixelHeight", &Camera::pixelHeight)
      .ReadOnly("aspect", &Camera::aspect)
      .Method("WorldToScreenPoint", [](Camera& c, const Vector3& v) { return c.WorldToScreenPoint(v); }, {"position"})
      .Method("ScreenToWorldPoint", [](Camera& c, const Vector3& v) { return c.ScreenToWorldPoint(v); }, {"position"})
      .Method("WorldToViewportPoint", [](Camera& c, const Vector3& v) { return c.WorldToViewportPoint(v); },
              {"position"})
      .Method("ViewportToWorldPoint", [](Camera& c, const Vector3& v) { return c.ViewportToWorldPoint(v); },
              {"position"})
      .StaticReadOnly("main", [] { return Camera::main(); })
      .StaticReadOnly("allCameras", [] { return Camera::allCameras(); });

  // An empty local type that only gives the binding a class to hang the members on. No object of
  // it is ever made here: every member below is static and calls kelvo::Screen directly.
  struct ScreenClass {};
  Class<ScreenClass>(L, "Screen")
      .StaticReadOnly("width", [] { return kelvo::Screen::width(); })
      .StaticReadOnly("height", [] { return kelvo::Screen::height(); })
      .StaticReadOnly("dpi", [] { return kelvo::Screen::dpi(); })
      .StaticProperty(
          "orientation", [] { return kelvo::Screen::orientation(); },
          [](int value) { kelvo::Screen::SetOrientation(EnumValue(kelvo::kScreenOrientationNames, value)); });
  // The same table converts the number in the orientation setter, so scripts can assign these
  // names to Screen.orientation.
  RegisterEnum(L, "ScreenOrientation", kelvo::kScreenOrientationNames);
}

}  // namespace LuaFramework::bind::toolkit_wrap
