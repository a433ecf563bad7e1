// The generic tokenizer engine: a concrete tokenizer registers its rules in trial order;
// the engine scans lazily, one token per step, takes the first rule that matches at the
// scan position and links the tokens into a chain.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "dynsql/iTokenizer.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/uZOZObjects.h"
#include "sys/system/Strings.h"

template <class T>
struct IPmTokenizerRule : IInterface {
  static constexpr TGUID IID = "{B1C93E5A-2F47-4D86-8E0B-7A6D3C4F1925}"_guid;
  // Matches at the 1-based position; on success moves it behind the match.
  virtual bool Match(Integer& pos) = 0;
  virtual T GetToken() = 0;
  virtual String GetValue() = 0;
};

template <class T>
struct IPmTokenizerChain : IInterface {
  static constexpr TGUID IID = "{E7F2A4C1-93B8-4A5D-B6E1-2C0D8F7A3B46}"_guid;
  virtual IPtr<IPmTokenizerToken<T>> GetToken() = 0;
  virtual IPtr<IPmTokenizerChain<T>> GetNext() = 0;
  virtual void SetNext(const IPtr<IPmTokenizerChain<T>>& next) = 0;
};

template <class T>
class TPmTokenizerToken : public TImplements<TNRLInterfacedObject, IPmTokenizerToken<T>> {
  PM_CLASS_INLINE(TPmTokenizerToken, u"TPmTokenizerToken<T>", TImplements<TNRLInterfacedObject, IPmTokenizerToken<T>>)
 public:
  TPmTokenizerToken(T token, String value) : fToken(token), fValue(std::move(value)) {
    if (fValue.empty()) throw EEmptyValue();
  }
  T GetToken() override { return fToken; }
  String GetValue() override { return fValue; }

 private:
  T fToken;
  String fValue;
};

template <class T>
class TPmTokenizerChain : public TImplements<TNRLInterfacedObject, IPmTokenizerChain<T>> {
  PM_CLASS_INLINE(TPmTokenizerChain, u"TPmTokenizerChain<T>", TImplements<TNRLInterfacedObject, IPmTokenizerChain<T>>)
 public:
  explicit TPmTokenizerChain(IPtr<IPmTokenizerToken<T>> token) : fToken(std::move(token)) {
    if (!fToken) throw ETokenizerChainNotAssignedToken();
  }
  IPtr<IPmTokenizerToken<T>> GetToken() override { return fToken; }
  IPtr<IPmTokenizerChain<T>> GetNext() override { return fNext; }
  void SetNext(const IPtr<IPmTokenizerChain<T>>& next) override { fNext = next; }

 private:
  IPtr<IPmTokenizerToken<T>> fToken;
  IPtr<IPmTokenizerChain<T>> fNext;
};

template <class T>
class TPmTokenizerRule : public TImplements<TNRLInterfacedObject, IPmTokenizerRule<T>> {
  PM_CLASS_INLINE(TPmTokenizerRule, u"TPmTokenizerRule<T>", TImplements<TNRLInterfacedObject, IPmTokenizerRule<T>>)
 public:
  explicit TPmTokenizerRule(T token) : fToken(token) {}
  T GetToken() override { return fToken; }

 protected:
  T fToken;
};

template <class T>
class TPmTokenizer : public TImplements<TNRLInterfacedObject, IPmTokenizer<T>> {
  PM_CLASS_INLINE(TPmTokenizer, u"TPmTokenizer<T>", TImplements<TNRLInterfacedObject, IPmTokenizer<T>>)
 public:
  explicit TPmTokenizer(String data) : fRules(CFxCollectionsFactory<IPtr<IPmTokenizerRule<T>>>::NewList()), fData(std::move(data)) {}

  // The rules are defined and the first token is scanned here, where the concrete
  // tokenizer's overrides are reached.
  void AfterConstruction() override {
    fRules->Clear();
    fRuleOrder.clear();
    DefineRules(fData);
    ParseNext(fCurrent);
    fCurrent = fFirst;
    fCurrentPos = fFirst ? 1 : 0;
    TImplements<TNRLInterfacedObject, IPmTokenizer<T>>::AfterConstruction();
  }

  ~TPmTokenizer() override {
    // Link by link: a long chain released by recursion would exhaust the stack.
    fCurrent = nullptr;
    IPtr<IPmTokenizerChain<T>> link = std::move(fFirst);
    while (link) link = link->GetNext();
  }

  void First() override {
    fCurrent = fFirst;
    fCurrentPos = fFirst ? 1 : 0;
  }

  void Next() override {
    if (!fCurrent) return;
    // Steps along the links already read before scanning further.
    IPtr<IPmTokenizerChain<T>> next = fCurrent->GetNext();
    if (!next) {
      IPtr<IPmTokenizerChain<T>> last = fCurrent;
      ParseNext(last);
      next = fCurrent->GetNext();
    }
    fCurrentPos += Length(fCurrent->GetToken()->GetValue());
    fCurrent = next;
  }

  IPtr<IPmTokenizerToken<T>> GetCurrent() override {
    if (!fCurrent) throw ENilCurrent();
    return fCurrent->GetToken();
  }
  bool Eof() override { return !fCurrent; }
  String GetData() override { return fData; }
  Integer GetPosition() override { return fCurrentPos; }

 protected:
  virtual void DefineRules(const String& data) {}
  virtual IPtr<IPmTokenizerChain<T>> CreateChain(const IPtr<IPmTokenizerToken<T>>& token) {
    return New<TPmTokenizerChain<T>>(token);
  }
  // One copy of the text for the rules to share.
  const std::shared_ptr<const String>& SharedData() {
    if (!fSharedData) fSharedData = std::make_shared<const String>(fData);
    return fSharedData;
  }
  void AddRule(const IPtr<IPmTokenizerRule<T>>& rule) {
    fRules->Add(rule);
    fRuleOrder.push_back(rule.get());
  }

  void ParseNext(IPtr<IPmTokenizerChain<T>>& last) {
    if (fDataPos > Length(fData)) {
      last = nullptr;
      return;
    }
    for (IPmTokenizerRule<T>* rule : fRuleOrder)
      if (rule->Match(fDataPos)) {
        AddToken(rule, last);
        return;
      }
    RaiseNotMatched(fData, fDataPos);
  }

  void AddToken(const IPtr<IPmTokenizerRule<T>>& rule, IPtr<IPmTokenizerChain<T>>& last) {
    if (!rule) throw ENilRule();
    IPtr<IPmTokenizerToken<T>> token = New<TPmTokenizerToken<T>>(rule->GetToken(), rule->GetValue());
    IPtr<IPmTokenizerChain<T>> link = CreateChain(token);
    if (fFirst) {
      if (!last) throw ENilChain();
      last->SetNext(link);
    } else {
      fFirst = link;
    }
    last = link;
  }

 private:
  IPtr<IPmList<IPtr<IPmTokenizerRule<T>>>> fRules;
  // The rules of fRules in trial order, without counting a reference a try.
  std::vector<IPmTokenizerRule<T>*> fRuleOrder;
  IPtr<IPmTokenizerChain<T>> fFirst;
  IPtr<IPmTokenizerChain<T>> fCurrent;
  Integer fDataPos = 1;
  String fData;
  std::shared_ptr<const String> fSharedData;
  // The position GetPosition answers, kept as the current link moves.
  Integer fCurrentPos = 0;
};
