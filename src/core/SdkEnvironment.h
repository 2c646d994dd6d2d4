#pragma once
// Fills in what the SDK bridges need from above them: the native-callback
// route to "NativeModule" (looked up by name in the root object's registry
// on every use) and the build settings (the app's package id, the developer
// switch, the services' ids and keys), and the network test screen's
// settings buttons. The root object installs it when it
// is created, before its services start. Idempotent; main thread only.

void InstallSdkEnvironment();
