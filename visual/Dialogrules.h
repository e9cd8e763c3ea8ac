// The rules of the visual editor's five dialogs, without Qt: what the constant dialog shows and
// reads back, the checks that keep a dialog open, the term parse and the definition dialog's
// parameter list. The Qt forms (Comment, Constval, Funcparms, Termedit, Varname) show these, and
// the edits reach the forms through TVisDialogs, which tests answer themselves.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace TolvoParser {
class TFunctionDef;
class TParser;
class TParserAtom;
}  // namespace TolvoParser

namespace visual {

// A refusal that keeps a dialog open: a message box with this text and caption. Text null means
// the dialog's input is taken.
struct TDialogRefusal {
  const char* Text = nullptr;
  const char* Caption = nullptr;
  explicit operator bool() const { return Text != nullptr; }
};

inline constexpr TDialogRefusal kStringRefused{"String contains illegal characters!",
                                               "Constant Value"};
inline constexpr TDialogRefusal kCommentRefused{"Comment contains illegal characters!", "Comment"};
inline constexpr TDialogRefusal kTermRefused{"Error in Expression, can not compile",
                                             "Compile Error"};

// ---- Constant value ----

// The literal kinds, also the constant dialog's type buttons in order.
enum TConstType : int { ctDecimal = 0, ctBinary = 1, ctHex = 2, ctString = 3 };

// The constant dialog's fields: the type shown, the literal's text (a string constant's text, or
// the literal as last read back, with its "0b" or "0x") and its value.
struct TConstFields {
  int Type = ctDecimal;
  std::string Text;
  double Value = 0.0;
};

// The edit box's text for the fields' type: decimal as the literal is written (17 digits where
// 15 would change the value), binary as the low 32 bits, hexadecimal as 64 bits in capitals
// without leading zeros, a string as its text.
std::string ShowValue(const TConstFields& fields);
// Reads the edit box back in the fields' type. Text takes the edit (with the prefix of a binary
// or hexadecimal type); Value changes only when a number can be read: one '-' may lead, anything
// after the number is ignored, and a hexadecimal text of more than 8 digits is unreadable.
void ParseValue(TConstFields& fields, const std::string& edit);
// The type buttons: the edit read in the old type, the result shown in the new one.
std::string ChangeConstType(TConstFields& fields, const std::string& edit, int type);
// "Ok": a string holding an apostrophe is refused; otherwise the edit is read back.
TDialogRefusal ConfirmConstValue(TConstFields& fields, const std::string& edit);

// ---- Comment ----

// A comment is written between "/*" and "*/", and comments nest: a text holding either, or ending
// in '/', would no longer read back as the same comment.
TDialogRefusal CheckComment(const std::string& text);

// ---- Term ----

struct TAtomDeleter {
  void operator()(TolvoParser::TParserAtom* atom) const;
};
using TOwnedAtom = std::unique_ptr<TolvoParser::TParserAtom, TAtomDeleter>;

// The tree of a term typed into the term dialog, parsed by a new instance of the page's parser,
// which knows no user functions; null when the text does not parse, is empty or blank, or defines
// a function (its body would keep the temporary parser's table).
TOwnedAtom ParseTerm(TolvoParser::TParser& pageParser, const std::string& text);
TDialogRefusal CheckTerm(TolvoParser::TParser& pageParser, const std::string& text);

// ---- Names ----

// name := the identifier made of typed; false, and name unchanged, when that is empty.
bool TakeIdentifier(const std::string& typed, std::string& name);

// ---- Function definition ----

// A definition's name and parameters as the definition dialog edits them: a copy, so that a run
// that begins while the dialog is open finds the definition as it was. It reaches the definition
// through ApplyDefinition once the edit is taken.
struct TDefinitionDraft {
  struct TParam {
    std::string Name;
    bool Array = false;
    int From = -1;  // the index of the definition's parameter it began as; -1 for one added
  };
  std::string Name;
  std::vector<TParam> Params;
};

TDefinitionDraft DraftOf(const TolvoParser::TFunctionDef& def);
// def takes the draft's name (its table follows) and parameters: a kept parameter stays the same
// entry, a dropped one is deleted. def then has a creator of its new parameters; calls made before
// must be made anew.
void ApplyDefinition(const TDefinitionDraft& draft, TolvoParser::TFunctionDef& def);

// The definition dialog's state while it is open. The form shows Lines, Selected, ParamName and
// the enabled flags after each call.
class TDefinitionEdit {
 public:
  TDefinitionDraft Draft;
  bool Changed = false;
  std::vector<std::string> Lines;  // one per parameter; an array's ends in "[]"
  int Selected = -1;
  std::string ParamName;  // the parameter edit box
  bool ParamEnabled = false;
  bool FuncOkEnabled = false;
  bool ParamOkEnabled = false;

  // Opens the dialog on a definition's draft; the function name edit shows its name.
  void Start(TDefinitionDraft draft);
  // Closes it: true when the draft changed.
  bool Finish() const { return Changed; }

  void FuncNameEdited() { FuncOkEnabled = true; }
  void ParamNameEdited() { ParamOkEnabled = true; }
  void Select(int line);
  // The function name's "OK".
  void FuncOk(const std::string& typed);
  // The parameter name's "OK": a different name marks the definition changed.
  void ParamOk(const std::string& typed);
  void AddNumeric();  // "+ Var"
  void AddArray();    // "+ Arr"
  void RemoveSelected();  // "-"

 private:
  void FillParams();
  void UpdateParamEdit();
  bool ValidSelection() const { return Selected >= 0 && Selected < static_cast<int>(Lines.size()); }
  void AddParam(const std::string& name, bool array);
};

// ---- The dialogs as the edits see them ----

// Where a dialog opens, around a point of the structure panel (DIPs from its top left).
enum class TDialogAnchor {
  TopLeft,         // the dialog's top left at the point
  CentredAbove,    // horizontally centred on the point, its top at the point
  Centred,         // centred on the point
  AtCursor,        // the top left at the mouse cursor (the point is not used)
};
struct TDialogPlace {
  double X = 0.0;
  double Y = 0.0;
  TDialogAnchor Anchor = TDialogAnchor::Centred;
};

// The five modal dialogs. Each keeps its own checks (the refusals above) and returns only what
// the user confirmed.
class TVisDialogs {
 public:
  virtual ~TVisDialogs() = default;
  // The comment memo starts with text; the result is its text when the dialog closed ("Clear"
  // empties it). Lines are separated by LF.
  virtual std::string AskComment(TDialogPlace place, const std::string& text) = 0;
  // A variable or array name; true on "Ok" with the typed text (not yet an identifier).
  virtual bool AskName(TDialogPlace place, std::string& name) = 0;
  // The constant's fields in, the confirmed ones out (a string's text in Text).
  virtual bool AskConstValue(TDialogPlace place, TConstFields& fields) = 0;
  // A term's text; true on "Ok" with a text that ParseTerm takes.
  virtual bool AskTerm(TDialogPlace place, TolvoParser::TParser& pageParser, std::string& text) = 0;
  // A definition's draft in, the edited one out; true when it changed.
  virtual bool AskDefinition(TDialogPlace place, TDefinitionDraft& draft) = 0;
};

}  // namespace visual
