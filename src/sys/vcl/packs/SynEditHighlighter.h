// Highlighters: a scanner that splits one line into tokens, each with an attribute (font
// style and colours), carrying a range (an open comment or string) from line to line.
#pragma once

#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "sys/system/Component.h"
#include "sys/vcl/gfx/Graphics.h"
#include "sys/vcl/packs/SynEditTypes.h"

// Words of a highlighter looked up without regard to ASCII case, each with a token kind.
class TSynKeywordTable {
 public:
  void Add(std::initializer_list<const char16_t*> words, Integer kind);
  // The word's kind, or fallback when it is not in the table.
  Integer Find(const Char* text, Integer length, Integer fallback) const;

 private:
  std::unordered_map<String, Integer> fWords;
};

class TSynHighlighterAttributes : public TPersistent {
  PM_CLASS(TSynHighlighterAttributes, TPersistent)
 public:
  explicit TSynHighlighterAttributes(const String& name = u"", const String& friendlyName = u"")
      : fName(name), fFriendlyName(friendlyName.empty() ? name : friendlyName) {}
  const String& Name() const { return fName; }
  const String& FriendlyName() const { return fFriendlyName; }
  // clNone: the editor's own colour.
  TColor Background() const { return fBackground; }
  void SetBackground(TColor value) { Set(fBackground, value); }
  TColor Foreground() const { return fForeground; }
  void SetForeground(TColor value) { Set(fForeground, value); }
  TFontStyles Style() const { return fStyle; }
  void SetStyle(TFontStyles value) { Set(fStyle, value); }
  void Assign(TPersistent* source) override;
  TNotifyEvent OnChange;

 private:
  template <typename T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = value;
    if (OnChange) OnChange(this);
  }
  String fName, fFriendlyName;
  TColor fBackground = clNone, fForeground = clNone;
  TFontStyles fStyle = 0;
};

// Indexes of GetDefaultAttribute.
constexpr Integer SYN_ATTR_COMMENT = 0, SYN_ATTR_IDENTIFIER = 1, SYN_ATTR_KEYWORD = 2, SYN_ATTR_STRING = 3,
                  SYN_ATTR_WHITESPACE = 4, SYN_ATTR_SYMBOL = 5;

class TSynCustomHighlighter : public TComponent {
  PM_CLASS(TSynCustomHighlighter, TComponent)
 public:
  explicit TSynCustomHighlighter(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TSynCustomHighlighter() override;
  Integer AttrCount() const { return static_cast<Integer>(fAttributes.size()); }
  TSynHighlighterAttributes* Attribute(Integer index) const { return fAttributes.at(static_cast<size_t>(index)); }
  virtual TSynHighlighterAttributes* GetDefaultAttribute(Integer index) const = 0;
  TSynHighlighterAttributes* CommentAttribute() const { return GetDefaultAttribute(SYN_ATTR_COMMENT); }
  TSynHighlighterAttributes* IdentifierAttribute() const { return GetDefaultAttribute(SYN_ATTR_IDENTIFIER); }
  TSynHighlighterAttributes* KeywordAttribute() const { return GetDefaultAttribute(SYN_ATTR_KEYWORD); }
  TSynHighlighterAttributes* StringAttribute() const { return GetDefaultAttribute(SYN_ATTR_STRING); }
  TSynHighlighterAttributes* SymbolAttribute() const { return GetDefaultAttribute(SYN_ATTR_SYMBOL); }
  TSynHighlighterAttributes* WhitespaceAttribute() const { return GetDefaultAttribute(SYN_ATTR_WHITESPACE); }

  // The scanner: SetLine, then Next until GetEol; a token's position is 0-based.
  virtual void SetLine(const String& line, Integer lineNumber);
  virtual void Next() = 0;
  bool GetEol() const { return fEol; }
  String GetToken() const { return fLine.substr(static_cast<size_t>(fTokenPos), static_cast<size_t>(fRun - fTokenPos)); }
  Integer GetTokenPos() const { return fTokenPos; }
  Integer GetTokenLen() const { return fRun - fTokenPos; }
  virtual TSynHighlighterAttributes* GetTokenAttribute() const = 0;
  virtual Integer GetTokenKind() const = 0;
  virtual TSynRange GetRange() const { return 0; }
  virtual void SetRange(TSynRange value) {}
  virtual void ResetRange() {}
  // Characters of identifiers (and words for the editor).
  virtual bool IsIdentChar(Char c) const;
  virtual bool IsWordBreakChar(Char c) const;
  // Tells the editors of a change of attributes or rules.
  void DefHighlightChange(TObject* sender);
  void HookAttrChangeEvent(TNotifyEvent event) { fChangeHooks.push_back(event); }
  void UnhookAttrChangeEvent(TNotifyEvent event);

 protected:
  TSynHighlighterAttributes* AddAttribute(TSynHighlighterAttributes* attr);
  String fLine;
  Integer fRun = 0, fTokenPos = 0, fLineNumber = 0;
  // Next's start: the token begins at the run; false (and Eol) at the line's end.
  bool StartToken();
  Char At(Integer i) const { return i < static_cast<Integer>(fLine.size()) ? fLine[static_cast<size_t>(i)] : u'\0'; }
  bool fEol = true;

 private:
  std::vector<TSynHighlighterAttributes*> fAttributes;
  std::vector<TNotifyEvent> fChangeHooks;
};
