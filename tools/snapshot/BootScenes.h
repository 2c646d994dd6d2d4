#pragma once
// The boot screens in the middle of an update, drawn with the shell's own
// boot-screen components (the loading view, the dialog queue, the network
// test) rather than as bare templates:
//   download      the loading screen during a download: bar, sizes and speed
//   retry-dialog  the same with the retry dialog of a failed file on top
//   network-test  the network test after it found the content server
//                 unreachable and the reference host reachable (real pings on
//                 loopback: an unresolvable server name, 127.0.0.1)
// Each scene leaves its objects in the scene for the caller to draw.

#include <string>
#include <vector>

namespace snapshot {

const std::vector<std::string>& BootSceneNames();
// The shell's components the built-in templates name (screen adaptation,
// the boot screens), beside the toolkit's.
void RegisterShellComponents();
// Builds the scene and runs frames until it is ready to be drawn. False with
// `error` set when it cannot.
bool BuildBootScene(const std::string& name, std::string& error);

}  // namespace snapshot
