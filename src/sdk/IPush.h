#pragma once
// The push service's component and its plug-in: when the component is
// created the plug-in starts the service; alias and tags go through it. The
// Android plug-in calls "com.secondfury.nativetoolkit.Main"; the base does
// nothing. Main thread only.

#include <memory>
#include <string>

#include "engine/core/component.h"

namespace Marlo::IPush {

class IPushPluginBase {
 public:
  virtual ~IPushPluginBase() = default;
  virtual void StartService() {}
  virtual void SetAlias(const std::string&) {}
  virtual void SetTags(const std::string&) {}
  virtual void DeleteTag(const std::string&) {}
};

class IPushPluginAndroid : public IPushPluginBase {
 public:
  void StartService() override;
  void SetAlias(const std::string& alias) override;
  void SetTags(const std::string& tags) override;
  void DeleteTag(const std::string& tag) override;
};

class IPush : public kelvo::Behaviour {
 public:
  static void SetAlias(const std::string& alias) { plugin()->SetAlias(alias); }
  static void SetTags(const std::string& tags) { plugin()->SetTags(tags); }
  static void DeleteTag(const std::string& tag) { plugin()->DeleteTag(tag); }

 protected:
  void Awake() override { plugin()->StartService(); }

 private:
  static IPushPluginBase* plugin();
};

}  // namespace Marlo::IPush
