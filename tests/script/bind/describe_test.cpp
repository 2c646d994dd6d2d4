// The API description the editor annotations are written from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua_vm.h"
#include "script/bind/LuaBind.h"

namespace {

using LuaFramework::bind::ApiDescription;
using LuaFramework::bind::ClassDescription;
using LuaFramework::bind::MemberDescription;
using Kinds = std::vector<std::string>;

// The pointer leads into api.classes, so it holds only while that list is unchanged; an unknown
// name gives null.
const ClassDescription* FindClass(const ApiDescription& api, const std::string& name) {
  for (const auto& cls : api.classes) {
    if (cls.fullName == name) return &cls;
  }
  return nullptr;
}

// A null class is passed through as null, so a lookup may be nested in FindClass and one ASSERT_NE
// on the result covers both a missing class and a missing member.
const MemberDescription* FindMember(const ClassDescription* cls, const std::string& name) {
  if (cls == nullptr) return nullptr;
  for (const auto& member : cls->members) {
    if (member.name == name) return &member;
  }
  return nullptr;
}

// Members are built in the order they are declared, so vm_ must stand before api_, whose
// initializer reads the VM.
class BindDescription : public ::testing::Test {
 protected:
  bind_test::LuaVm vm_;
  ApiDescription api_ = LuaFramework::bind::DescribeApi(vm_.L());
};

TEST_F(BindDescription, OverloadsPropertiesAndListenersAreDescribed) {
  using Kind = MemberDescription::Kind;
  const ClassDescription* input = FindClass(api_, "Marlo.TCP.InputPacket");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->baseName, "Marlo.TCP.Packet");
  const MemberDescription* ctor = FindMember(input, "New");
  ASSERT_NE(ctor, nullptr);
  EXPECT_EQ(ctor->kind, Kind::Constructor);
  // The outer list has one entry for each overload and the inner one its parameters in order. The
  // comparison is exact, so a new, dropped or reordered overload fails here.
  EXPECT_EQ(ctor->parameterKinds,
            (std::vector<Kinds>{{"integer", "string"}, {"string", "boolean"}, {"string", "integer", "boolean"}}));
  EXPECT_EQ(ctor->resultKinds[0], Kinds{"Marlo.TCP.InputPacket"});
  const MemberDescription* read = FindMember(input, "ReadByteBuffer");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->parameterKinds[0], (Kinds{"Marlo.TCP.InputPacket", "integer"})) << "the object comes first";
  EXPECT_EQ(read->resultKinds[0], Kinds{"string"});

  const MemberDescription* resolve = FindMember(FindClass(api_, "NetWorkUtils"), "ResolveHostNameToIP");
  ASSERT_NE(resolve, nullptr);
  // There is no object in front here, unlike ReadByteBuffer: the host name is the first and only
  // parameter.
  EXPECT_EQ(resolve->parameterKinds[0], Kinds{"string"});
  EXPECT_EQ(resolve->resultKinds[0], (Kinds{"string", "string"})) << "the out parameter is a second result";

  const MemberDescription* command = FindMember(FindClass(api_, "Marlo.TCP.Packet"), "CommandID");
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->readOnly);
  EXPECT_EQ(command->valueKinds, Kinds{"integer"});

  const MemberDescription* received = FindMember(FindClass(api_, "Marlo.TCP.TcpClient"), "ReceiveTcpHanler");
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->kind, Kind::Listener);
  EXPECT_EQ(received->valueKinds, Kinds{"Marlo.TCP.InputPacket"});

  const ClassDescription* rtt = FindClass(api_, "Marlo.TCP.NetRTT");
  ASSERT_NE(rtt, nullptr);
  EXPECT_TRUE(rtt->callable);
  EXPECT_EQ(FindMember(rtt, "GetRttList")->resultKinds[0], Kinds{"integer[]"});
}

TEST_F(BindDescription, EnumerationsListTheirValues) {
  // Without this flag the test would pass with nothing checked if no enumeration were called
  // LogLevel.
  bool found = false;
  for (const auto& e : api_.enums) {
    if (e.fullName != "LogLevel") continue;
    found = true;
    // ASSERT leaves the test on a wrong count, so front and back are not read from an empty list.
    ASSERT_EQ(e.values.size(), 6u);
    EXPECT_EQ(e.values.front(), (std::pair<std::string, double>{"DebugLevel", 0}));
    EXPECT_EQ(e.values.back(), (std::pair<std::string, double>{"None", 5}));
  }
  EXPECT_TRUE(found);
}

// A member that takes or gives a class the scripts do not know would fail
// at its first call ("... is not exposed to the scripts").
TEST_F(BindDescription, EveryMemberUsesOnlyExposedClasses) {
  for (const auto& cls : api_.classes) {
    for (const auto& member : cls.members) {
      // This is a copy, so joining the parameter and result kinds of all overloads to it leaves
      // the description as it was.
      std::vector<std::string> kinds = member.valueKinds;
      for (const auto& list : member.parameterKinds) kinds.insert(kinds.end(), list.begin(), list.end());
      for (const auto& list : member.resultKinds) kinds.insert(kinds.end(), list.begin(), list.end());
      // The word is searched for anywhere in the kind, so a longer kind text that contains it
      // fails too.
      for (const auto& kind : kinds)
        EXPECT_EQ(kind.find("unexposed"), std::string::npos) << cls.fullName << "." << member.name;
    }
  }
}

}  // namespace
