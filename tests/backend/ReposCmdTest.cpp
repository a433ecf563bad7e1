// The repository commands and the password over the in-process backend and the storage
// fake: wire layouts, walks, missing paths, errors, guards and the replies' environments.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "backend/Backend.Repos.h"
#include "backend/support/FakeStorage.h"
#include "backend/support/Fakes.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/iZUVCrypt.h"
#include "sys/system/Strings.h"

namespace {

// An empty variant prints as "<empty>", so a missing value cannot be mistaken for a stored empty
// string.
std::string ReposStr(const Variant& v) {
  if (v.IsEmpty()) return "<empty>";
  return Narrow(VarToStr(v));
}

// Gives one line per field, its kind and then its value, with the class name first. The tests
// compare this text as the wire layout.
std::string TraceOf(const IPtr<ICmd>& cmd) {
  IPtr<TRecordingWriter> w(::New<TRecordingWriter>());
  TCmd::SerializeTo(w, cmd);
  return Narrow(w->Trace());
}

// Sends a reply through a recording writer and reader and returns the copy. AtEnd catches a reader
// that takes fewer fields than were written.
IPtr<IMsg> MsgOverWire(const IPtr<IMsg>& msg) {
  IPtr<TRecordingWriter> w(::New<TRecordingWriter>());
  TMsg::SerializeTo(w, msg);
  IPtr<TRecordingReader> r(::New<TRecordingReader>(w->Entries()));
  IPtr<IMsg> back = TMsg::DeserializeFrom(r);
  EXPECT_TRUE(r->AtEnd());
  return back;
}

// Joins the names with commas in the order received, so a comparison checks the order as well as
// the content.
std::string Keys(const TStringArray& keys) {
  std::string s;
  for (const String& k : keys) s += (s.empty() ? "" : ",") + Narrow(k);
  return s;
}

// Duplicate names are kept, for example "x=1,x=1", so tests can see whether a reply repeats an
// item.
std::string Values(const std::vector<TReposValueItem>& items) {
  std::string s;
  for (const TReposValueItem& i : items) s += (s.empty() ? "" : ",") + Narrow(i.Name) + "=" + ReposStr(i.Value);
  return s;
}

// Commands run through a fake service whose session offers the fake storage as its repository. The
// tests look at three things: the reply, the calls in fLog and the contents of fStorage.
class ReposCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    fStorage = IPtr<TFakeStorage>(::New<TFakeStorage>(&fLog));
    IPtr<TFakeSession> session(::New<TFakeSession>(nullptr, nullptr));
    session->Repository = IPtr<IInterface>(static_cast<IPmComStorage*>(fStorage.get()));
    fService = IPtr<TFakeService>(::New<TFakeService>(nullptr, IPtr<ISession>(session)));
    // Below ROOT there is a key A with a value of its own and two subkeys; K1 has two values and
    // K2 has one, so replies for the two differ.
    fStorage->Put(ROOT, u"\\A\\K1", u"x", Variant(String(u"1")));
    fStorage->Put(ROOT, u"\\A\\K1", u"y", Variant(2));
    fStorage->Put(ROOT, u"\\A\\K2", u"x", Variant(String(u"3")));
    fStorage->Put(ROOT, u"\\A", u"top", Variant(String(u"t")));
    // The password is kept scrambled, so the tests unscramble the stored value before comparing
    // it.
    fStorage->Put(ROOT, u"\\SECURITY", u"DATA", Variant(VUZAvuruvod::Scramble(u"Secret")));
    // The expected call lists are compared whole, so nothing logged while setting up may remain.
    fLog.Lines.clear();
  }

  // Runs the command through the backend: over bytes to the server and the reply back.
  template <class I>
  IPtr<IMsg> Run(const IPtr<I>& cmd) {
    TMaybe<TSessionConnectionItem> none;
    return fService->Execute(AsCmd(cmd), none);
  }
  template <class I>
  String ErrorOf(const IPtr<I>& cmd) {
    try {
      Run(cmd);
    } catch (const TError& e) {
      return e.Message();
    }
    return u"<none>";
  }
  static std::string ValueOf(const IPtr<IMsg>& msg) { return ReposStr(AsIntf<IValueMsg>(msg)->Value()); }

  // Declared before the storage, which holds a pointer to it: members are destroyed in reverse
  // order, so the log is still there when fStorage is released.
  TCallLog fLog;
  IPtr<TFakeStorage> fStorage;
  IPtr<TFakeService> fService;
};

}  // namespace

TEST(ReposWire, CommandsTravelAsClassNameAndFields) {
  struct Case {
    IPtr<ICmd> cmd;
    std::string trace;
  };
  // After the class name comes the root as a number: ROOT 0, CURRENT_USER 1, CURRENT_MACHINE 2,
  // CLASSES_ROOT 3. The path follows as a count and its elements, so {A, B} is 2, A, B and an
  // empty path is just 0. These class names, numbers and orders are the protocol; changing one
  // breaks the other side.
  const Case cases[] = {
      {AsCmd(TGetReposKeysCmd::New(CURRENT_USER, {u"A", u"B"}, true, {u"n"})),
       "String TGetReposKeysCmd\nInteger 1\nInteger 2\nString A\nString B\nBoolean True\nInteger 1\nString n\n"},
      {AsCmd(TDeleteReposKeyCmd::New(ROOT, {}, u"K")), "String TDeleteReposKeyCmd\nInteger 0\nInteger 0\nString K\n"},
      {AsCmd(TReposValueExistsCmd::New(CLASSES_ROOT, {u"A"}, u"v")),
       "String TReposValueExistsCmd\nInteger 3\nInteger 1\nString A\nString v\n"},
      {AsCmd(TGetReposValueNamesCmd::New(CURRENT_MACHINE, {u"A"})),
       "String TGetReposValueNamesCmd\nInteger 2\nInteger 1\nString A\n"},
      {AsCmd(TGetReposValuesCmd::New(ROOT, {})), "String TGetReposValuesCmd\nInteger 0\nInteger 0\n"},
      {AsCmd(TReadReposValueCmd::New(ROOT, {u"A"}, u"v")),
       "String TReadReposValueCmd\nInteger 0\nInteger 1\nString A\nString v\n"},
      {AsCmd(TWriteReposValueCmd::New(ROOT, {u"A"}, u"v", Variant(7))),
       "String TWriteReposValueCmd\nInteger 0\nInteger 1\nString A\nString v\nOleVariant 7\n"},
      {AsCmd(TDeleteReposValueCmd::New(ROOT, {u"A"}, u"v")),
       "String TDeleteReposValueCmd\nInteger 0\nInteger 1\nString A\nString v\n"},
      {AsCmd(TUpdateReposTimestampCmd::New()), "String TUpdateReposTimestampCmd\n"},
      {AsCmd(TVerifyPasswordCmd::New(u"pw")), "String TVerifyPasswordCmd\nString pw\n"},
      {AsCmd(TSetPasswordCmd::New(u"old", u"new")), "String TSetPasswordCmd\nString old\nString new\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TraceOf(c.cmd), c.trace);
    // Read back, the command writes the same fields again.
    IPtr<TRecordingWriter> w(::New<TRecordingWriter>());
    // Serialized once more because the reader needs the recorded entries, while TraceOf returns
    // only their text.
    TCmd::SerializeTo(w, c.cmd);
    IPtr<TRecordingReader> r(::New<TRecordingReader>(w->Entries()));
    IPtr<ICmd> back = TCmd::DeserializeFrom(r);
    // Without this check, fields left unread at the end of the stream would go unnoticed.
    EXPECT_TRUE(r->AtEnd());
    EXPECT_EQ(TraceOf(back), c.trace);
  }
}

TEST(ReposWire, ForgedRootOrCountIsARangeError) {
  struct Case {
    const char* what;
    std::vector<TWireEntry> entries;
  };
  // In each case one number is wrong and the rest is well formed, so the error must come from that
  // number: a root above or below the known ones, or a negative count.
  const Case cases[] = {
      {"root 7",
       {{TWireKind::String, String(u"TReadReposValueCmd")}, {TWireKind::Integer, 7}, {TWireKind::Integer, 0},
        {TWireKind::String, String(u"v")}}},
      {"root -1", {{TWireKind::String, String(u"TGetReposValuesCmd")}, {TWireKind::Integer, -1}, {TWireKind::Integer, 0}}},
      {"path count -1",
       {{TWireKind::String, String(u"TGetReposValuesCmd")}, {TWireKind::Integer, 0}, {TWireKind::Integer, -1}}},
  };
  for (const Case& c : cases) {
    IPtr<TRecordingReader> r(::New<TRecordingReader>(c.entries));
    EXPECT_THROW(TCmd::DeserializeFrom(r), ERangeError) << c.what;
  }
  // Counts in replies are checked too; -2 must be refused before it is used as a length.
  IPtr<TRecordingReader> r(::New<TRecordingReader>(std::vector<TWireEntry>{
      {TWireKind::String, String(u"TReposValuesMsg")}, {TWireKind::Integer, -2}}));
  EXPECT_THROW(TMsg::DeserializeFrom(r), ERangeError);
}

TEST(ReposWire, RepliesTravelAndAnswerTheirEnvironments) {
  IPtr<IMsg> keys = MsgOverWire(AsMsg(TReposKeysMsg::New({u"first", u"second"})));
  EXPECT_EQ(Keys(AsIntf<IReposKeysMsg>(keys)->Keys()), "first,second");
  // In an environment, "Keys" is a zero-based variant array, so two keys have the bounds 0 and 1.
  Variant arr = keys->NewEnv()->Apply(u"Keys");
  ASSERT_TRUE(arr.IsArray());
  EXPECT_EQ(arr.ArrayLowBound(1), 0);
  EXPECT_EQ(arr.ArrayHighBound(1), 1);
  EXPECT_EQ(ReposStr(arr.GetElement({0})), "first");
  EXPECT_EQ(ReposStr(arr.GetElement({1})), "second");
  // No keys still give an array, with the upper bound -1, and not an empty variant, so a loop over
  // the bounds simply runs zero times.
  Variant none = AsMsg(TReposKeysMsg::New({}))->NewEnv()->Apply(u"Keys");
  ASSERT_TRUE(none.IsArray());
  EXPECT_EQ(none.ArrayHighBound(1), -1);

  // The name "a" occurs twice on purpose: the list keeps both items in order, while the
  // environment can answer with just one.
  IPtr<IMsg> values = MsgOverWire(AsMsg(TReposValuesMsg::New(
      {TReposValueItem::Create(u"a", Variant(1)), TReposValueItem::Create(u"b", Variant(String(u"x"))),
       TReposValueItem::Create(u"a", Variant(3))})));
  EXPECT_EQ(Values(AsIntf<IReposValuesMsg>(values)->Values()), "a=1,b=x,a=3");
  IPtr<IEnv> env = values->NewEnv();
  EXPECT_EQ(ReposStr(env->Apply(u"a")), "3");  // the later item hides the earlier
  EXPECT_EQ(ReposStr(env->Apply(u"b")), "x");
  // An unknown name gives an empty variant and no error.
  EXPECT_EQ(ReposStr(env->Apply(u"c")), "<empty>");

  // The second key has no values and must still arrive, as "L:" with nothing after it.
  IPtr<IMsg> withValues = MsgOverWire(AsMsg(TReposKeysWithValuesMsg::New(
      {TReposKeyItem::Create(u"K", {TReposValueItem::Create(u"v", Variant(5))}), TReposKeyItem::Create(u"L", {})})));
  std::vector<TReposKeyItem> items = AsIntf<IReposKeysWithValuesMsg>(withValues)->Keys();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(Narrow(items[0].Key) + ":" + Values(items[0].Values) + ";" + Narrow(items[1].Key) + ":" +
                Values(items[1].Values),
            "K:v=5;L:");
  // The reply with values does not offer its keys through the environment; they are reached by the
  // interface, as above.
  EXPECT_EQ(ReposStr(withValues->NewEnv()->Apply(u"Keys")), "<empty>");
}

TEST_F(ReposCommands, ListsKeysWithAndWithoutValues) {
  // Without the values flag the reply holds just the names, and the given value name "x" has no
  // effect: the log shows no value being read.
  EXPECT_EQ(Keys(AsIntf<IReposKeysMsg>(Run(TGetReposKeysCmd::New(ROOT, {u"A"}, false, {u"x"})))->Keys()), "K1,K2");
  // The walk selects the root, opens "\" and then opens one path element at a time. The 0 after
  // each name marks opening without creating; the writing command logs 1 there.
  EXPECT_EQ(fLog.Lines, (std::vector<std::string>{"Set_RootKey 0", "OpenKey \\ 0", "OpenKey A 0", "GetKeyNames"}));

  fLog.Lines.clear();
  auto all = AsIntf<IReposKeysWithValuesMsg>(Run(TGetReposKeysCmd::New(ROOT, {u"A"}, true, {})))->Keys();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(Values(all[0].Values) + ";" + Values(all[1].Values), "x=1,y=2;x=3");
  // With no names given, each subkey's value names are listed and then read. The path is asked for
  // once before the loop, and after each subkey the storage is set back to "\A", since K2 is
  // opened relative to the current key.
  EXPECT_EQ(fLog.Lines,
            (std::vector<std::string>{"Set_RootKey 0", "OpenKey \\ 0", "OpenKey A 0", "GetKeyNames", "Get_CurrentPath",
                                      "OpenKey K1 0", "GetValueNames", "ReadData x", "ReadData y", "OpenKey \\A 0",
                                      "OpenKey K2 0", "GetValueNames", "ReadData x", "OpenKey \\A 0"}));

  // Names given, twice: read as given, not listed.
  auto twice = AsIntf<IReposKeysWithValuesMsg>(Run(TGetReposKeysCmd::New(ROOT, {u"A"}, true, {u"x", u"x"})))->Keys();
  ASSERT_EQ(twice.size(), 2u);
  // The repeated name is read twice for each key; duplicates are not removed.
  EXPECT_EQ(Values(twice[0].Values) + ";" + Values(twice[1].Values), "x=1,x=1;x=3,x=3");
}

TEST_F(ReposCommands, ValuesAreListedReadWrittenAndDeleted) {
  // Value names travel in the same kind of reply as key names.
  EXPECT_EQ(Keys(AsIntf<IReposKeysMsg>(Run(TGetReposValueNamesCmd::New(ROOT, {u"A", u"K1"})))->Keys()), "x,y");
  EXPECT_EQ(Values(AsIntf<IReposValuesMsg>(Run(TGetReposValuesCmd::New(ROOT, {u"A", u"K1"})))->Values()), "x=1,y=2");
  EXPECT_EQ(ValueOf(Run(TReadReposValueCmd::New(ROOT, {u"A"}, u"top"))), "t");
  EXPECT_EQ(ValueOf(Run(TReposValueExistsCmd::New(ROOT, {u"A"}, u"top"))), "True");
  EXPECT_EQ(ValueOf(Run(TReposValueExistsCmd::New(ROOT, {u"A"}, u"nope"))), "False");

  // A write creates every missing key of its path.
  fLog.Lines.clear();
  EXPECT_TRUE(Supports(Run(TWriteReposValueCmd::New(CURRENT_USER, {u"N1", u"N2"}, u"v", Variant(String(u"w")))),
                       IEmptyMsg::IID));
  // The flag is 1 at each step, the root included, so N1 and then N2 come into being as the walk
  // goes down.
  EXPECT_EQ(fLog.Lines, (std::vector<std::string>{"Set_RootKey 1", "OpenKey \\ 1", "OpenKey N1 1", "OpenKey N2 1",
                                                  "WriteData v 258"}));
  EXPECT_EQ(ReposStr(fStorage->Get(CURRENT_USER, u"\\N1\\N2", u"v")->Data), "w");

  Run(TDeleteReposValueCmd::New(CURRENT_USER, {u"N1", u"N2"}, u"v"));
  // Get gives a null pointer for a value that is not there.
  EXPECT_EQ(fStorage->Get(CURRENT_USER, u"\\N1\\N2", u"v"), nullptr);
  // With an empty path the key is sought directly below the root. N1 still holds N2 at this point
  // and is deleted all the same.
  Run(TDeleteReposKeyCmd::New(CURRENT_USER, {}, u"N1"));
  EXPECT_FALSE(fStorage->Exists(CURRENT_USER, u"\\N1"));

  // A subkey that is not there is no error, and DeleteKey is not asked.
  fLog.Lines.clear();
  EXPECT_TRUE(Supports(Run(TDeleteReposKeyCmd::New(ROOT, {u"A"}, u"gone")), IEmptyMsg::IID));
  EXPECT_EQ(fLog.Lines.back(), "KeyExists gone");

  // Every run gives the storage a new timestamp and leaves its keys alone.
  fLog.Lines.clear();
  Run(TUpdateReposTimestampCmd::New());
  // A copy is taken here, because the next run changes the storage's own timestamp.
  TGUID first = fStorage->Timestamp;
  Run(TUpdateReposTimestampCmd::New());
  EXPECT_NE(first, fStorage->Timestamp);
  // Rules out a first run that left the timestamp null, which the comparison above would not
  // notice.
  EXPECT_NE(first, TGUID{});
  EXPECT_EQ(fLog.Lines, (std::vector<std::string>{"SetTimestamp", "SetTimestamp"}));
}

TEST_F(ReposCommands, MissingPathsAndRefusedElementsGiveTheEmptyReplies) {
  // Missing keys, elements that would reach elsewhere, and the password's key.
  const TStringArray paths[] = {{u"missing"}, {u"A", u"missing"}, {u""}, {u"A\\K1"}, {u"\\A"}, {u"SECURITY"},
                                {u"security"}};
  // An element must be a single plain name: "A\K1" is refused even though that key exists, and so
  // are an empty element and a leading backslash. The password's key is refused in either case of
  // letters. Reading and deleting commands answer such paths as if the key were missing.
  for (const TStringArray& path : paths) {
    SCOPED_TRACE(Keys(path));
    EXPECT_EQ(Keys(AsIntf<IReposKeysMsg>(Run(TGetReposKeysCmd::New(ROOT, path, false, {})))->Keys()), "");
    EXPECT_TRUE(AsIntf<IReposKeysWithValuesMsg>(Run(TGetReposKeysCmd::New(ROOT, path, true, {})))->Keys().empty());
    EXPECT_EQ(Keys(AsIntf<IReposKeysMsg>(Run(TGetReposValueNamesCmd::New(ROOT, path)))->Keys()), "");
    EXPECT_TRUE(AsIntf<IReposValuesMsg>(Run(TGetReposValuesCmd::New(ROOT, path)))->Values().empty());
    // DATA does exist below SECURITY, so for that path the empty answer shows the refusal and not
    // a missing value.
    EXPECT_EQ(ValueOf(Run(TReadReposValueCmd::New(ROOT, path, u"DATA"))), "<empty>");
    EXPECT_EQ(ValueOf(Run(TReposValueExistsCmd::New(ROOT, path, u"DATA"))), "False");
    EXPECT_TRUE(Supports(Run(TDeleteReposValueCmd::New(ROOT, path, u"DATA")), IEmptyMsg::IID));
    EXPECT_TRUE(Supports(Run(TDeleteReposKeyCmd::New(ROOT, path, u"K1")), IEmptyMsg::IID));
  }
  // The root's lists leave the password's key out, and it cannot be deleted or written.
  EXPECT_EQ(Keys(AsIntf<IReposKeysMsg>(Run(TGetReposKeysCmd::New(ROOT, {}, false, {})))->Keys()), "A");
  EXPECT_EQ(AsIntf<IReposKeysWithValuesMsg>(Run(TGetReposKeysCmd::New(ROOT, {}, true, {})))->Keys().size(), 1u);
  // The deletion is refused without an error; that nothing happened is checked by Exists further
  // down.
  Run(TDeleteReposKeyCmd::New(ROOT, {}, u"SECURITY"));
  // Unlike reading and deleting, a write to a refused path is an error.
  EXPECT_EQ(ErrorOf(TWriteReposValueCmd::New(ROOT, {u"SECURITY"}, u"DATA", Variant(1))),
            u"Nepodařilo se otevřít klíč v repozitoři: SECURITY");
  // The message joins the elements up to the refused one, so "A" and an empty name give "A\".
  EXPECT_EQ(ErrorOf(TWriteReposValueCmd::New(ROOT, {u"A", u""}, u"v", Variant(1))),
            u"Nepodařilo se otevřít klíč v repozitoři: A\\");
  EXPECT_TRUE(fStorage->Exists(ROOT, u"\\SECURITY"));
  // Elsewhere than ROOT the name is an ordinary key.
  fStorage->Put(CURRENT_USER, u"\\SECURITY", u"v", Variant(1));
  EXPECT_EQ(ValueOf(Run(TReadReposValueCmd::New(CURRENT_USER, {u"SECURITY"}, u"v"))), "1");
}

TEST_F(ReposCommands, FailuresNameTheKey) {
  // K2 is listed but cannot be opened. That is an error naming the full path, whereas a path that
  // does not exist gives an empty reply.
  fStorage->RefuseOpen = u"K2";
  EXPECT_EQ(ErrorOf(TGetReposKeysCmd::New(ROOT, {u"A"}, true, {})), u"Nepodařilo se otevřít klíč v repozitoři: A\\K2");
  fStorage->RefuseOpen = u"A";
  fStorage->Put(ROOT, u"\\", u"r", Variant(1));
  // The message stops at the element that failed: A is refused, so B is never reached and not
  // named.
  EXPECT_EQ(ErrorOf(TWriteReposValueCmd::New(ROOT, {u"A", u"B"}, u"v", Variant(1))),
            u"Nepodařilo se otevřít klíč v repozitoři: A");
  // Refusing the first step of the walk, the root key itself, gives "\" as the name.
  fStorage->RefuseOpen = u"\\";
  EXPECT_EQ(ErrorOf(TWriteReposValueCmd::New(ROOT, {u"A"}, u"v", Variant(1))),
            u"Nepodařilo se otevřít klíč v repozitoři: \\");
  // An empty name switches the refusal off again, so that the next failure comes from the deletion
  // alone.
  fStorage->RefuseOpen = u"";
  fStorage->RefuseDelete = u"K1";
  // The message about deleting joins the path with "/", the one about opening with "\".
  EXPECT_EQ(ErrorOf(TDeleteReposKeyCmd::New(ROOT, {u"A"}, u"K1")), u"Nepodařilo se smazat klíč v repozitoři: A/K1");
  // The subkeys of the root: "\" and the name.
  fStorage->RefuseDelete = u"";
  fStorage->RefuseOpen = u"A";
  // A is listed from the root itself, so its name in the message starts with a backslash.
  EXPECT_EQ(ErrorOf(TGetReposKeysCmd::New(ROOT, {}, true, {})), u"Nepodařilo se otevřít klíč v repozitoři: \\A");
}

TEST_F(ReposCommands, PasswordIsVerifiedAndSet) {
  struct Case {
    // The command is wrapped in a function so that it runs in the loop, in the order of the rows,
    // and not while the table is built.
    std::function<IPtr<IMsg>()> run;
    std::string reply;
    std::string stored;
  };
  // The rows build on each other: the fourth changes the password to "Neu", so "Secret", right in
  // the first row, is wrong in the fifth. Letter case counts, both in verifying and in the old
  // password of a change.
  const Case cases[] = {
      {[&] { return Run(TVerifyPasswordCmd::New(u"Secret")); }, "True", "Secret"},
      {[&] { return Run(TVerifyPasswordCmd::New(u"secret")); }, "False", "Secret"},
      {[&] { return Run(TSetPasswordCmd::New(u"SECRET", u"x")); }, "False", "Secret"},
      {[&] { return Run(TSetPasswordCmd::New(u"Secret", u"Neu")); }, "True", "Neu"},
      {[&] { return Run(TVerifyPasswordCmd::New(u"Secret")); }, "False", "Neu"},
      {[&] { return Run(TVerifyPasswordCmd::New(u"Neu")); }, "True", "Neu"},
  };
  for (const Case& c : cases) {
    // The command runs before the storage is looked at, so the stored text is the state it left
    // behind; a refused change must leave the old password.
    EXPECT_EQ(ValueOf(c.run()), c.reply);
    EXPECT_EQ(Narrow(VUZAvuruvod::Unscramble(fStorage->Get(ROOT, u"\\SECURITY", u"DATA")->Data.AsString())), c.stored);
  }
}

TEST_F(ReposCommands, NoStoredPasswordIsTheEmptyOne) {
  // Removes all keys of ROOT, the password's among them.
  fStorage->Root(ROOT)->Keys.clear();
  EXPECT_EQ(ValueOf(Run(TVerifyPasswordCmd::New(u""))), "True");
  EXPECT_EQ(ValueOf(Run(TVerifyPasswordCmd::New(u"x"))), "False");
  // Verifying must not create the key; it appears with the first successful change.
  EXPECT_FALSE(fStorage->Exists(ROOT, u"\\SECURITY"));
  // The missing password equals the empty one, so a first password is set by giving an empty old
  // one.
  EXPECT_EQ(ValueOf(Run(TSetPasswordCmd::New(u"", u"first"))), "True");
  EXPECT_EQ(fStorage->Get(ROOT, u"\\SECURITY", u"DATA")->Type, pmString);
  EXPECT_EQ(ValueOf(Run(TVerifyPasswordCmd::New(u"first"))), "True");
}

TEST_F(ReposCommands, OlderBinaryPasswordIsConvertedOnFirstRead) {
  // The binary form is stored anew for each attempt, because the first read already replaces it
  // with the string form.
  for (const char16_t* tried : {u"Old", u"wrong"}) {
    TOwned<TPmStringParameter> older(::New<TPmStringParameter>());
    older->SetAsString(u"Old");
    fStorage->Put(ROOT, u"\\SECURITY", u"DATA", older->SaveToVariant());
    // Makes sure the test starts from the binary form; otherwise the checks below would pass
    // without any conversion.
    ASSERT_EQ(fStorage->Get(ROOT, u"\\SECURITY", u"DATA")->Type, pmBinary);
    // The comparison with a u16string compares the characters; two plain pointers would compare
    // addresses.
    EXPECT_EQ(ValueOf(Run(TVerifyPasswordCmd::New(tried))), tried == std::u16string(u"Old") ? "True" : "False");
    // Fetched again after the command, which rewrites the value. The conversion takes place even
    // when the password tried is wrong.
    TFakeStorage::TValue* stored = fStorage->Get(ROOT, u"\\SECURITY", u"DATA");
    EXPECT_EQ(stored->Type, pmString);
    EXPECT_EQ(Narrow(VUZAvuruvod::Unscramble(stored->Data.AsString())), "Old");
  }
}

TEST_F(ReposCommands, OnlyOneOfConcurrentChangesSucceeds) {
  // The threads share this session and its storage but build contexts of their own, and they run
  // the command directly instead of through fService.
  IPtr<TFakeSession> session(::New<TFakeSession>(nullptr, nullptr));
  session->Repository = IPtr<IInterface>(static_cast<IPmComStorage*>(fStorage.get()));
  std::atomic<int> succeeded{0};
  std::vector<std::thread> threads;
  // The number is captured by value, because the loop goes on changing it while the threads run.
  // The rest is captured by reference and outlives the threads, which are joined below.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      IPtr<IContext> context(::New<TFakeContext>(nullptr, IPtr<ISession>(session), nullptr));
      IPtr<ICmd> cmd = AsCmd(TSetPasswordCmd::New(u"Secret", u"new" + IntToStr(i)));
      // All eight name "Secret" as the old password. The first to succeed replaces it, so the
      // others must then find a mismatch; if comparing and writing were not one guarded step, two
      // threads could both pass the comparison and the count would exceed 1.
      if (AsIntf<IValueMsg>(cmd->Run(context))->Value().AsBoolean()) ++succeeded;
    });
  // The count is final only after every thread has ended.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(succeeded.load(), 1);
}
