#pragma once
// Editor annotations of the scripts' surface: one file in the Lua language
// server's "---@meta" format, written from DescribeApi, so that script
// editors complete and check every exposed class, member and enumeration.
// The file is also plain Lua: the annotations are comments, the class tables
// are assignments and the functions have empty bodies.

#include <filesystem>
#include <string>

#include "script/bind/LuaBind.h"

namespace LuaFramework::bind {

// The name of the file WriteLuaApiFile writes in its folder.
inline constexpr const char* kLuaApiFileName = "shell_api.lua";

// The whole annotation file for `api`.
std::string LuaApiAnnotations(const ApiDescription& api);

// Writes LuaApiAnnotations(api) to `folder`/kLuaApiFileName, creating the
// folder when missing (its parent must exist). Empty on success, else why
// nothing was written.
std::string WriteLuaApiFile(const ApiDescription& api, const std::filesystem::path& folder);

}  // namespace LuaFramework::bind
