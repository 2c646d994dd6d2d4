#pragma once
// The callback types shared across the app. All are multicast and called in
// the order of subscription.

#include <any>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/delegate/multicast.h"

namespace VantorDelegates {

// A scene object as callbacks see it: a weak reference listeners may keep.
using SceneObject = kelvo::Handle<kelvo::GameObject>;

using MultiArgsDelegate = kelvo::Multicast<const std::string& /*id*/, const std::vector<std::any>& /*args*/>;
using ObjectDelegate = kelvo::Multicast<const std::string& /*id*/, const std::any& /*args*/>;
using BoolGameObjectDelegate = kelvo::Multicast<const std::string& /*id*/, bool /*arg*/, SceneObject /*go*/>;
using GameObjectDelegate = kelvo::Multicast<const std::string& /*id*/, SceneObject /*go*/>;
using UIGameObject2Handle = kelvo::Multicast<const std::string& /*id*/, SceneObject /*a*/, SceneObject /*b*/>;
using UIObjectHandle = kelvo::Multicast<int /*id*/, const std::any& /*arg*/>;
using UIObject2Handle = kelvo::Multicast<int /*id*/, SceneObject /*go*/, const std::any& /*arg*/>;
using UIGameObjectVector2 = kelvo::Multicast<int /*id*/, SceneObject /*go*/, float /*x*/, float /*y*/>;
using UpdateProgressDelegate = kelvo::Multicast<const std::string& /*info*/, float /*progress*/, bool /*isDownload*/,
                                                const std::string& /*sizeStr*/, const std::string& /*speedStr*/>;

}  // namespace VantorDelegates
