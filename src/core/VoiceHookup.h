#pragma once
// Connects the voice front (MicrophoneManager) to the application: its
// notifications go to the native-callback module "NativeModule", looked up
// by name in the root object's registry on every use (never kept, so a
// reset script host leaves nothing stale behind), and its permission request
// goes through the native host seam. Voice must not include the core, so
// the core fills these two seams in when a run starts.
// Main thread only.

namespace LuaFramework {

// Sets MicrophoneManager's native lookup and host call. Idempotent.
void HookUpVoice();

}  // namespace LuaFramework
