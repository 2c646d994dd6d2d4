#pragma once
// Reads the network limits from the build settings into the classes that
// use them: the game-server connection (connect and send time-outs, the
// receive queue's high-water mark), the HTTP client's time-outs and the cap
// on web bodies kept in memory. A key that is not set keeps the class's
// default; a value of 0 or less is refused with a warning and the default
// stays.
//
//   ConnectTimeoutMs, SendTimeoutMs, ReceiveHighWaterBytes,
//   RequestTimeoutMs, FormPostTimeoutMs, MaxWebBodyBytes,
//   HotUpdateInfoTimeoutMs, AppPackageLengthTimeoutMs, BootConnectTimeoutMs,
//   BootLowSpeedSeconds, BootLowSpeedBytesPerSecond, VersionCheckTimeoutMs
// and the boot's CA file ("CAFile", unless --ca-file gave one) and the
// local-hotfix project name ("LocalHotfixProjectName").

void ApplyNetworkSettings();
