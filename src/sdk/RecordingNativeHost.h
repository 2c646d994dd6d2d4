#pragma once
// A native host that passes every call to another one and notes it, to write
// the run's calls as a skeleton scenario (`shell --record-host FILE`): one
// answer per call in call order, with the result the host gave, the outside
// services' calls in their own sections. Arguments are not written (they
// may carry tokens); a scenario author fills in the "posts". Main thread only.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/NativeHost.h"

namespace Marlo::NativeHost {

class RecordingNativeHost : public INativeHost {
 public:
  explicit RecordingNativeHost(std::shared_ptr<INativeHost> inner);

  Result CallStatic(const std::string& className, const std::string& method, const std::vector<Value>& args) override;
  Result Call(const HostObject& object, const std::string& method, const std::vector<Value>& args) override;
  Result GetStatic(const std::string& className, const std::string& field) override;
  Result New(const std::string& className, const std::vector<Value>& args) override;
  bool IsAndroid() const override { return inner_->IsAndroid(); }
  Result RunOnUiThread(const HostObject& object, const std::function<void()>& work) override;
  void OnInstalled() override { inner_->OnInstalled(); }

  // The skeleton scenario of the calls so far.
  nlohmann::json Skeleton() const;
  // Writes it (atomically); false with `error` set when it cannot.
  bool Write(const std::filesystem::path& file, std::string& error) const;

 private:
  Result Note(const std::string& className, const std::string& method, const std::vector<Value>& args, Result result);
  std::shared_ptr<INativeHost> inner_;
  struct Noted {
    std::string className, method, kinds;
    Result result;
  };
  std::vector<Noted> calls_;
};

}  // namespace Marlo::NativeHost
