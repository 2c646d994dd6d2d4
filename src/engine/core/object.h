#pragma once
// Object: the base of everything that lives in a scene, and Handle<T>, the
// weak reference everyone outside the owner holds.
//
// Scenes own GameObjects, GameObjects own their components and children.
// Nobody else keeps raw pointers to them: keep a Handle<T>, which turns dead
// (alive() false, get() null) once the object is destroyed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace kelvo {

class Object;

namespace detail {
// Shared by an object and all its handles; `object` is cleared when the
// object is destroyed, so handles never dangle.
struct ControlBlock {
  Object* object = nullptr;
};
}  // namespace detail

// Thrown when a dead handle is dereferenced with -> or *.
class MissingReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T>
class Handle {
 public:
  using element_type = T;  // like the standard smart pointers
  Handle() = default;
  Handle(std::nullptr_t) {}  // NOLINT: null converts implicitly
  explicit Handle(T* object);
  template <class U>
  requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : block_(other.block_) {}  // NOLINT: upcast

  bool alive() const { return block_ && block_->object != nullptr; }
  explicit operator bool() const { return alive(); }
  T* get() const { return alive() ? static_cast<T*>(block_->object) : nullptr; }
  T* operator->() const { return checked(); }
  T& operator*() const { return *checked(); }
  void reset() { block_.reset(); }

  // Downcast; an empty handle when the object is not a U.
  template <class U>
  Handle<U> As() const;

  template <class U>
  bool operator==(const Handle<U>& other) const {
    return block_ == other.block_;
  }
  bool operator==(std::nullptr_t) const { return !alive(); }
  std::size_t hash() const { return std::hash<const void*>{}(block_.get()); }

 private:
  template <class U>
  friend class Handle;
  T* checked() const {
    T* object = get();
    if (object == nullptr) throw MissingReferenceError("the object behind this handle has been destroyed");
    return object;
  }
  std::shared_ptr<detail::ControlBlock> block_;
};

class Object {
 public:
  virtual ~Object();
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // Unique for the process; never reused.
  std::int64_t GetInstanceID() const { return instanceId_; }
  std::int64_t instanceId() const { return instanceId_; }

  template <class T = Object>
  Handle<T> handle() {
    return Handle<T>(static_cast<T*>(this));
  }

  // Destroys at the end of the current frame (or `delaySeconds` of scaled
  // time later). A GameObject goes with its children; a Component is removed
  // from its GameObject. Null is ignored.
  static void Destroy(Object* object, float delaySeconds = 0.0f);
  // Destroys now. Called from a hook of the object itself (or of something
  // below it) or from inside a routine, it waits for the end of the frame
  // like Destroy, so no running code loses its object.
  static void DestroyImmediate(Object* object);
  // Marks the object's root GameObject (a component's GameObject's root) to
  // survive scene loads.
  static void DontDestroyOnLoad(Object* object);

  // True from the moment destruction began (hooks may still be running).
  bool isDestroying() const { return destroying_; }

 protected:
  explicit Object(std::string name);
  // A copy is a new object: same name, its own id and handles.
  Object(const Object& other);

  // Destroys now; GameObject and Component override it.
  virtual void DestroyNow();
  // Turns every handle dead. Called by the owner just before it frees the
  // object.
  void KillHandles();
  bool destroying_ = false;

 private:
  template <class T>
  friend class Handle;
  friend class GameObject;
  friend class Component;
  friend struct DestroyQueue;
  std::string name_;
  std::int64_t instanceId_;
  std::shared_ptr<detail::ControlBlock> block_;
};

template <class T>
Handle<T>::Handle(T* object) {
  static_assert(std::is_base_of_v<Object, T>, "Handle<T> needs T derived from kelvo::Object");
  if (object != nullptr) block_ = static_cast<Object*>(object)->block_;
}

template <class T>
template <class U>
Handle<U> Handle<T>::As() const {
  Handle<U> out;
  if (alive() && dynamic_cast<U*>(block_->object) != nullptr) out.block_ = block_;
  return out;
}

// Free spellings of the Object statics.
inline void Destroy(Object* object, float delaySeconds = 0.0f) { Object::Destroy(object, delaySeconds); }
inline void DestroyImmediate(Object* object) { Object::DestroyImmediate(object); }
inline void DontDestroyOnLoad(Object* object) { Object::DontDestroyOnLoad(object); }

}  // namespace kelvo

template <class T>
struct std::hash<kelvo::Handle<T>> {
  std::size_t operator()(const kelvo::Handle<T>& handle) const { return handle.hash(); }
};
