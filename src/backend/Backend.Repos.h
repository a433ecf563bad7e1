// The repository commands and replies: clients list, read, write and delete keys and values
// of the session's repository storage through the backend, and the repository password.
//
// Guards beyond the plain walk: a path element that is empty or holds "\" never opens (no
// element can jump elsewhere), and "\SECURITY" of ROOT is reachable only through the two
// password commands, so no client can read the stored password.
#pragma once

#include <vector>

#include "backend/Backend.Types.h"
#include "backend/uRepos.h"

using TStringArray = std::vector<String>;

// A plain value rather than a registered class: it has no class name to write, so the reader must
// know from the surrounding message that an item comes next.
struct TReposValueItem {
  String Name;
  OleVariant Value;
  static TReposValueItem Create(const String& name, const OleVariant& value) { return {name, value}; }
  static void SerializeTo(const IPtr<IPmTCPWriter>& writer, const TReposValueItem& item);
  // Must read the parts in exactly the order SerializeTo writes them; the stream calls carry no
  // field names that could reveal a mismatch.
  static TReposValueItem DeserializeFrom(const IPtr<IPmTCPReader>& reader);
};

struct TReposKeyItem {
  String Key;
  std::vector<TReposValueItem> Values;
  static TReposKeyItem Create(const String& key, const std::vector<TReposValueItem>& values) {
    return {key, values};
  }
  void Serialize(const IPtr<IPmTCPWriter>& writer) const;
  void Deserialize(const IPtr<IPmTCPReader>& reader);
  static void SerializeTo(const IPtr<IPmTCPWriter>& writer, const TReposKeyItem& item) { item.Serialize(writer); }
  static TReposKeyItem DeserializeFrom(const IPtr<IPmTCPReader>& reader);
};

// --- Commands ---

struct IGetReposKeysCmd : IInterface {
  static constexpr TGUID IID = "{DA8A1552-335D-4553-8BB8-11E0A0CAB5AF}"_guid;
  virtual TPmRootKey Root() = 0;
  // Returns a copy of the array on each call. Take it into a local before looping: begin() of one
  // call and end() of another belong to different vectors.
  virtual TStringArray Path() = 0;
  virtual bool WithValues() = 0;
  virtual TStringArray Names() = 0;
};
struct IDeleteReposKeyCmd : IInterface {
  // IReposValueExistsCmd, IReadReposValueCmd and IDeleteReposValueCmd declare the same three
  // methods as this interface. A query such as Supports tells them apart by IID alone, so a new
  // interface needs an IID of its own.
  static constexpr TGUID IID = "{0B17BAD6-2694-41C4-8EF3-C58D90B94CC0}"_guid;
  virtual TPmRootKey Root() = 0;
  virtual TStringArray Path() = 0;
  virtual String Name() = 0;
};
struct IReposValueExistsCmd : IInterface {
  static constexpr TGUID IID = "{102B0B05-7163-4A09-8E8C-89A4D3819F1F}"_guid;
  virtual TPmRootKey Root() = 0;
  virtual TStringArray Path() = 0;
  virtual String Name() = 0;
};
struct IGetReposValueNamesCmd : IInterface {
  static constexpr TGUID IID = "{328D993F-13F8-4AAD-8B83-BE26C094D779}"_guid;
  virtual TPmRootKey Root() = 0;
  virtual TStringArray Path() = 0;
};
struct IGetReposValuesCmd : IInterface {
  static constexpr TGUID IID = "{32DB47F3-6713-4B57-842E-8CC6D135B11C}"_guid;
  virtual TPmRootKey Root() = 0;
  virtual TStringArray Path() = 0;
};
struct IReadReposValueCmd : IInterface {
  static constexpr TGUID IID = "{AD6A8A2F-05B5-4402-8F58-D63102B6B722}"_guid;
  virtual TPmRootKey Root() = 0;
  virtual TStringArray Path() = 0;
  virtual String Name() = 0;
};
struct IWriteReposValueCmd : IInterface {
  static constexpr TGUID IID = "{8A7F1FB8-8865-4FD6-98B1-9E243A6D800C}"_guid;
  virtual TPmRootKey Root() = 0;
  virtual TStringArray Path() = 0;
  virtual String Name() = 0;
  virtual OleVariant Value() = 0;
};
struct IDeleteReposValueCmd : IInterface {
  static constexpr TGUID IID = "{AB2153DA-2BA3-4055-AE50-B5471EBEEAEF}"_guid;
  virtual TPmRootKey Root() = 0;
  virtual TStringArray Path() = 0;
  virtual String Name() = 0;
};
struct IUpdateReposTimestampCmd : IInterface {
  static constexpr TGUID IID = "{FE6845F9-5623-499A-9358-686B62D1F155}"_guid;
};

// The root and path every command but the timestamp one carries.
class TReposPathCmd : public TCmd {
  PM_CLASS(TReposPathCmd, TCmd)
 public:
  // Covers the root and path. A derived command with further fields overrides both Serialize and
  // Deserialize and keeps them in step, since a reader consumes values in the sequence they were
  // written.
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  // Copies both values and checks neither; opening the path is left to Reach. A command that
  // arrives in a message has the same two fields filled by Deserialize instead.
  void InitPath(TPmRootKey root, const TStringArray& path) {
    fRoot = root;
    fPath = path;
  }

 protected:
  // Sets the root and opens "\" and each element; false when a key is missing. pathText is
  // the joined path up to the element that failed (or all of it).
  bool Reach(const IPtr<IContext>& context, bool canCreate, String* pathText = nullptr);
  // The registry creates a command without arguments, so this default stands until InitPath or
  // Deserialize sets the real root.
  TPmRootKey fRoot = ROOT;
  // One element per key level: {"A", "B"} means A under the root and B under A. When empty, it
  // stands for "\" itself.
  TStringArray fPath;
};

// A root-and-path command with one name.
class TReposNamedCmd : public TReposPathCmd {
  PM_CLASS(TReposNamedCmd, TReposPathCmd)
 public:
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;

 protected:
  // Not part of fPath, so Reach, which walks fPath, does not open it.
  String fName;
};

class TGetReposKeysCmd : public TImplements<TReposPathCmd, IGetReposKeysCmd> {
  PM_CLASS(TGetReposKeysCmd, TImplements<TReposPathCmd, IGetReposKeysCmd>)
 public:
  // TCmd::Run raises EAbstractError, so a runnable command has to override it. The result must not
  // be null: TBatchCmd asserts a reply from each item, and a command with nothing to tell can
  // return EmptyReply().
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  // Needed on top of the inherited pair because fWithValues and fNames have to travel too;
  // otherwise the receiver would run with their defaults.
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  TPmRootKey Root() override { return fRoot; }
  TStringArray Path() override { return fPath; }
  bool WithValues() override { return fWithValues; }
  TStringArray Names() override { return fNames; }
  static IPtr<IGetReposKeysCmd> New(TPmRootKey root, const TStringArray& path, bool withValues,
                                    const TStringArray& names);

 private:
  bool fWithValues = false;
  TStringArray fNames;
};

// Stamps out a command that adds no fields to TReposNamedCmd and so inherits its Serialize and
// Deserialize unchanged. Run and New are just declared here and need a definition for each class.
// A command with further data, such as TWriteReposValueCmd, is written out by hand because it
// needs its own serialization.
#define PM_REPOS_NAMED_CMD(Cls, Intf)                                                             \
  class Cls : public TImplements<TReposNamedCmd, Intf> {                                         \
    PM_CLASS(Cls, TImplements<TReposNamedCmd, Intf>)                                             \
   public:                                                                                       \
    IPtr<IMsg> Run(const IPtr<IContext>& context) override;                                      \
    TPmRootKey Root() override { return fRoot; }                                                 \
    TStringArray Path() override { return fPath; }                                               \
    String Name() override { return fName; }                                                     \
    static IPtr<Intf> New(TPmRootKey root, const TStringArray& path, const String& name);        \
  };

// The class name given here is also what TCmd::SerializeTo puts in the message and the receiver
// looks up, so both ends must use the same name.
PM_REPOS_NAMED_CMD(TDeleteReposKeyCmd, IDeleteReposKeyCmd)
PM_REPOS_NAMED_CMD(TReposValueExistsCmd, IReposValueExistsCmd)
PM_REPOS_NAMED_CMD(TReadReposValueCmd, IReadReposValueCmd)
PM_REPOS_NAMED_CMD(TDeleteReposValueCmd, IDeleteReposValueCmd)
#undef PM_REPOS_NAMED_CMD

class TGetReposValueNamesCmd : public TImplements<TReposPathCmd, IGetReposValueNamesCmd> {
  PM_CLASS(TGetReposValueNamesCmd, TImplements<TReposPathCmd, IGetReposValueNamesCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  TPmRootKey Root() override { return fRoot; }
  TStringArray Path() override { return fPath; }
  static IPtr<IGetReposValueNamesCmd> New(TPmRootKey root, const TStringArray& path);
};

// Has the same fields and method signatures as TGetReposValueNamesCmd; what differs is the class
// name in the message, the IID and Run.
class TGetReposValuesCmd : public TImplements<TReposPathCmd, IGetReposValuesCmd> {
  PM_CLASS(TGetReposValuesCmd, TImplements<TReposPathCmd, IGetReposValuesCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  TPmRootKey Root() override { return fRoot; }
  TStringArray Path() override { return fPath; }
  static IPtr<IGetReposValuesCmd> New(TPmRootKey root, const TStringArray& path);
};

class TWriteReposValueCmd : public TImplements<TReposNamedCmd, IWriteReposValueCmd> {
  PM_CLASS(TWriteReposValueCmd, TImplements<TReposNamedCmd, IWriteReposValueCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  // Extends the inherited root, path and name by fValue, which both overrides must place at the
  // same point in the sequence.
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  TPmRootKey Root() override { return fRoot; }
  TStringArray Path() override { return fPath; }
  String Name() override { return fName; }
  OleVariant Value() override { return fValue; }
  static IPtr<IWriteReposValueCmd> New(TPmRootKey root, const TStringArray& path, const String& name,
                                       const OleVariant& value);

 private:
  OleVariant fValue;
};

// Derives from TCmd directly, as it carries no path. With no fields there is nothing to serialize;
// the class name in the message tells the receiver what to run.
class TUpdateReposTimestampCmd : public TImplements<TCmd, IUpdateReposTimestampCmd> {
  PM_CLASS(TUpdateReposTimestampCmd, TImplements<TCmd, IUpdateReposTimestampCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  static IPtr<IUpdateReposTimestampCmd> New();
};

// --- Replies ---

struct IReposKeysMsg : IInterface {
  static constexpr TGUID IID = "{2563F014-A256-42B5-A851-3C7229A4A205}"_guid;
  virtual TStringArray Keys() = 0;
};
// Keys() has the same name as in IReposKeysMsg but another return type. One class cannot directly
// override both, so the two need separate reply classes.
struct IReposKeysWithValuesMsg : IInterface {
  static constexpr TGUID IID = "{B910DABB-2DB6-4376-8342-2EB35D2B6E29}"_guid;
  virtual std::vector<TReposKeyItem> Keys() = 0;
};
struct IReposValuesMsg : IInterface {
  static constexpr TGUID IID = "{9A832DA1-D938-4579-8994-5A7A605E827D}"_guid;
  virtual std::vector<TReposValueItem> Values() = 0;
};

class TReposKeysMsg : public TImplements<TMsg, IReposKeysMsg> {
  PM_CLASS(TReposKeysMsg, TImplements<TMsg, IReposKeysMsg>)
 public:
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  // TNestedCmd takes this environment from the parent's reply and runs the child command in it, so
  // the override is what lets a following command use this reply. The TMsg default gives an empty
  // environment.
  IPtr<IEnv> NewEnv() override;
  TStringArray Keys() override { return fKeys; }
  static IPtr<IReposKeysMsg> New(const TStringArray& keys);

 private:
  TStringArray fKeys;
};

class TReposKeysWithValuesMsg : public TImplements<TMsg, IReposKeysWithValuesMsg> {
  PM_CLASS(TReposKeysWithValuesMsg, TImplements<TMsg, IReposKeysWithValuesMsg>)
 public:
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  IPtr<IEnv> NewEnv() override;
  std::vector<TReposKeyItem> Keys() override { return fKeys; }
  static IPtr<IReposKeysWithValuesMsg> New(const std::vector<TReposKeyItem>& keys);

 private:
  std::vector<TReposKeyItem> fKeys;
};

class TReposValuesMsg : public TImplements<TMsg, IReposValuesMsg> {
  PM_CLASS(TReposValuesMsg, TImplements<TMsg, IReposValuesMsg>)
 public:
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  IPtr<IEnv> NewEnv() override;
  std::vector<TReposValueItem> Values() override { return fValues; }
  static IPtr<IReposValuesMsg> New(const std::vector<TReposValueItem>& values);

 private:
  std::vector<TReposValueItem> fValues;
};

// --- The repository password ---

struct IVerifyPasswordCmd : IInterface {
  static constexpr TGUID IID = "{A5ADCE9C-F93B-41CE-ABD3-177F7C31B5AD}"_guid;
  virtual String Password() = 0;
};
struct ISetPasswordCmd : IInterface {
  static constexpr TGUID IID = "{231B287B-C494-4810-BC31-5FAAA17D3104}"_guid;
  virtual String OldPassword() = 0;
  virtual String NewPassword() = 0;
};

// The stored password in plain text ("" when none); an older binary form is rewritten in
// the current scrambled form on the way.
String ReadPassword(const IPtr<IContext>& context);
void WritePassword(const IPtr<IContext>& context, const String& password);

class TVerifyPasswordCmd : public TImplements<TCmd, IVerifyPasswordCmd> {
  PM_CLASS(TVerifyPasswordCmd, TImplements<TCmd, IVerifyPasswordCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  String Password() override { return fPassword; }
  static IPtr<IVerifyPasswordCmd> New(const String& password);

 private:
  String fPassword;
};

class TSetPasswordCmd : public TImplements<TCmd, ISetPasswordCmd> {
  PM_CLASS(TSetPasswordCmd, TImplements<TCmd, ISetPasswordCmd>)
 public:
  IPtr<IMsg> Run(const IPtr<IContext>& context) override;
  void Serialize(const IPtr<IPmTCPWriter>& writer) override;
  void Deserialize(const IPtr<IPmTCPReader>& reader) override;
  String OldPassword() override { return fOldPassword; }
  String NewPassword() override { return fNewPassword; }
  static IPtr<ISetPasswordCmd> New(const String& oldPassword, const String& newPassword);

 private:
  // Both have the same type: if Serialize and Deserialize disagreed on the order, nothing would
  // raise, and the old and new password would change places.
  String fOldPassword, fNewPassword;
};

// "Nepodařilo se otevřít klíč v repozitoři: %s" / "Nepodařilo se smazat klíč v repozitoři: %s/%s".
extern const char16_t* const SReposCannotOpenKey;
// Takes two arguments, where SReposCannotOpenKey takes one: "Forms" and "Old" give a text ending
// in "Forms/Old". Without extern, a const at namespace scope would be local to its source file.
extern const char16_t* const SReposCannotDeleteKey;

// DeserializeFrom can create a command or reply class only after TCmd::Register or TMsg::Register
// has been given it, so start-up must be complete before the first message is read.
void InitializeBackendRepos();
void FinalizeBackendRepos();
