/*
 * Implements a streamable test node that logs its name when loaded and when destroyed, registers
 * the test classes, and checks expected PmError exceptions.
 */
#include "persistence/TestNodes.h"

#include "common/TestSupport.h"

PM_CLASS_IMPL(TTestNode)
PM_CLASS_IMPL(TTestPlainA)
PM_CLASS_IMPL(TTestPlainB)
PM_CLASS_IMPL(TTestNodeChild)

std::vector<String> TTestNode::LoadedLog;
std::vector<String> TTestNode::DestroyedLog;
// Starts true and is only ever lowered here, by a Loaded call that finds the Loading flag missing.
bool TTestNode::LoadingSeenInLoaded = true;

TTestNode::~TTestNode() { DestroyedLog.push_back(Name); }

// Reads in the order WriteData writes: name, members, payload.
void TTestNode::ReadData(TPmReader* reader) {
  Name = reader->ReadString();
  ReadMembers(reader);
  Payload = reader->ReadInteger();
}

void TTestNode::WriteData(TPmWriter* writer) {
  writer->WriteString(Name);
  WriteMembers(writer);
  writer->WriteInteger(Payload);
}

void TTestNode::Loaded() {
  if (!(State() & Loading)) LoadingSeenInLoaded = false;
  LoadedLog.push_back(Name);
  inherited::Loaded();
}

// Registers once per process. Two classes share kTestDupId, and TTestPlainB is entered under
// several ids.
void RegisterTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPersistentClass(kTestNodeId, TTestNode::StaticClass());
  RegisterPersistentClass(kTestDupId, TTestPlainA::StaticClass());
  RegisterPersistentClass(kTestDupId, TTestPlainB::StaticClass());
  RegisterPersistentClass(kTestPlainBId, TTestPlainB::StaticClass());
  RegisterPersistentClass(kTestPlainBId + 1, TTestPlainB::StaticClass());
}

// An exception of another type is not caught here and passes to the caller.
void ExpectPmError(const std::function<void()>& fn, Integer code, const String& message) {
  try {
    fn();
    ADD_FAILURE() << "no exception, expected PmError " << code;
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), code);
    EXPECT_EQ(e.Severity(), esFatal);
    EXPECT_EQ(U8(e.Message()), U8(message));
  }
}
