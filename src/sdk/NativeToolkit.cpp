#include "sdk/NativeToolkit.h"

#include "sdk/NativeHost.h"

bool NativeToolkit::InstallApk(const std::string& apkPath) {
  kelvo::Log::Info("NativeToolkit.InstallApk(" + apkPath + ")");
  const auto result = Marlo::NativeHost::Get().CallStatic("com.secondfury.nativetoolkit.NativeToolKitCtr", "installApk",
                                                          {Marlo::NativeHost::Value(apkPath)});
  if (!result.ok) kelvo::Log::Error("NativeToolkit.InstallApk: the host refused: " + result.error);
  return result.ok;
}
