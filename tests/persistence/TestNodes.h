// Streamable classes of the persistence tests, registered under ids of their own.
#pragma once

#include <functional>
#include <vector>

#include "common/TestSupport.h"
#include "persistence/uHierarchicalPersistent.h"
#include "runtime/uError.h"
#include "persistence/StreamBytes.h"

// A named node: name, members, then an integer payload.
class TTestNode : public TPmHierarchicalPersistent {
  PM_CLASS(TTestNode, TPmHierarchicalPersistent)
 public:
  TTestNode() = default;
  explicit TTestNode(const String& name) : Name(name) {}
  ~TTestNode() override;
  using TPmHierarchicalPersistent::AddMember;
  using TPmHierarchicalPersistent::ReadMembers;
  using TPmHierarchicalPersistent::WriteMembers;
  TTestNode* At(Integer i) const { return static_cast<TTestNode*>(Member(i)); }
  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;
  void Loaded() override;
  void ClearData() override { Payload = 0; }

  String Name;
  Integer Payload = 0;
  // Names of the nodes whose Loaded ran / that were destroyed, in order.
  static std::vector<String> LoadedLog;
  static std::vector<String> DestroyedLog;
  static bool LoadingSeenInLoaded;
};

// Plain streamables for the registry cases.
class TTestPlainA : public TPmPersistent {
  PM_CLASS(TTestPlainA, TPmPersistent)
};
class TTestPlainB : public TPmPersistent {
  PM_CLASS(TTestPlainB, TPmPersistent)
};
class TTestNodeChild : public TTestNode {  // never registered
  PM_CLASS(TTestNodeChild, TTestNode)
};

constexpr Integer kTestNodeId = 900000;
constexpr Integer kTestDupId = 900001;     // registered for TTestPlainA, then TTestPlainB
constexpr Integer kTestPlainBId = 900002;  // TTestPlainB, then once more under 900003
void RegisterTestClasses();

// Runs fn and checks that it raises PmError with the code, message and esFatal.
void ExpectPmError(const std::function<void()>& fn, Integer code, const String& message);
// Runs fn and checks that it raises an exception of class E with the message.
template <class E>
void ExpectError(const std::function<void()>& fn, const String& message) {
  try {
    fn();
    ADD_FAILURE() << "no exception, expected " << U8(message);
  } catch (const E& e) {
    EXPECT_EQ(U8(e.Message()), U8(message));
  }
}
