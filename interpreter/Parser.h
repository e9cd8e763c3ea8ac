// The parser classes: a program's text, its tree, its variables, its built-ins and its table of
// user functions, with the lexer and expression parser that build the tree.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/Functions.h"
#include "interpreter/Lexer.h"
#include "interpreter/Operands.h"
#include "interpreter/Variables.h"

namespace TolvoParser {

class TFunctionDef;
class TGlobalFuncHandler;
class TParserBase;
class TStatementRun;

// A node being built, owned until it is handed on; deleting goes through the node classes' own
// operator delete, back to the node pool.
using TAtomPtr = std::unique_ptr<TParserAtom>;

// The token kind of a colouring record. The numbers index the editor's colour table and are
// kept as they are.
enum TCodeKind : int {
  CodeIdentifier = 0,  // variable, array or parameter name
  CodeSeparator = 1,   // bracket or separator
  CodeNumber = 2,      // number literal or sign
  CodeFunction = 3,    // function name, nul
  CodeOperator = 4,    // operator of one or two characters
  CodeString = 5,      // string literal
  CodeComment = 6,
};
constexpr int kCodeKindCount = 7;

// One colouring record: where a run of one token kind begins.
struct TCodePosInfo {
  int Pos;
  TCodeKind Kind;
};

// One record of the atom-position list: where the text of a node begins.
struct TAtomPosInfo {
  int Pos;
  TParserAtom* Atom;  // not owned; valid while the tree parsed with the list lives
};

// Deepest nesting of expressions that a parse accepts (brackets, arguments, operands of rising
// priority, definitions); deeper text is refused before the parsing thread's stack runs short.
// A definition's body counts one level more: reading it takes about twice the stack of a bracket.
constexpr int kMaxNesting = 1000;
// The stack a parse leaves unused: deeper nesting is refused once less remains, whatever the
// frames of this build cost and whichever thread parses.
constexpr size_t kParseStackReserve = 256u << 10;
// Deepest tree a parse may build. Left-associative chains (a+b+c+...) are read in a loop but make
// trees as deep as they are long, and trees are deleted, bound and written back recursively.
constexpr int kMaxTreeDepth = 10000;

class TParserBase {
 public:
  explicit TParserBase(std::list<TVarEntryBase*>* globals);
  TParserBase(const TParserBase&) = delete;
  TParserBase& operator=(const TParserBase&) = delete;

  // The built-ins that every new parser takes into Creators. The start-up of the built-in library
  // (which the interpreter does not link) fills it, and its shut-down empties it.
  static TCreatorMap& Builtins();

  TGlobalFuncHandler* FuncHandler;
  bool OwnsFuncHandler = true;
  // The records of the parse, not owned. A page has a few hundred thousand, so each list is one
  // block that every parse empties and fills again without giving its memory back.
  std::vector<TCodePosInfo>* CodePosList = nullptr;
  std::vector<TAtomPosInfo>* AtomPosList = nullptr;
  TCreatorMap Creators;
  TParserAtom* RootAtom = nullptr;
  std::string ErrorText;
  bool Error = true;
  bool NoSingleStep = false;
  int ErrorPos = 0;
  int CurrentPos = 0;
  int AtomStartPos = 0;
  TVarHandler Vars;

  // A user function of exactly this name, else a built-in ignoring case, else null.
  virtual TFunction* CreateFunction(const std::string& name);
  virtual TReturnValue Calculate(TCalcInfo* info) { return EvaluateTree(info); }
  virtual void BindVariables();
  virtual void Clear();
  virtual TParserBase* NewInstance();
  virtual ~TParserBase();

  void SetGlobalFuncHandler(TGlobalFuncHandler* table);
  void DisableSingleStep() { NoSingleStep = true; }
  // The previous root is neither deleted nor changed.
  void SetRootAtom(TParserAtom* atom) { RootAtom = atom; }
  TAtomHierarchy* BuildHierarchy();
  void PrepareArgNames();
  bool ParseTree(TTextCursor& s, int minimumPriority);
  TReturnValue EvaluateTree(TCalcInfo* info);
  // The same into a caller's value (a call's result), which is set to 0 first. Inline: every call
  // of a user function runs its body through it.
  [[gnu::always_inline]] void EvaluateTreeInto(TCalcInfo* info, TReturnValue* value) {
    value->SetNumber(0);
    info->SetErrorFlag(false);
    if (RootAtom == nullptr) return;
    if (NoSingleStep && info->SingleStep) {
      EvaluateWithoutSteps(info, value);
    } else {
      EvaluateAtom(RootAtom, info, value);
    }
  }

  TParserAtom* AtomAtPosition(int pos) const;
  bool AtomSpan(TParserAtom* atom, int& start, int& end) const;

  // Records and errors of the parse.
  void AddCodePos(TCodeKind kind) {
    if (CodePosList != nullptr) CodePosList->push_back({CurrentPos, kind});
  }
  void AddAtomPos(TParserAtom* atom) {
    if (AtomPosList != nullptr) AtomPosList->push_back({AtomStartPos, atom});
  }
  // Always false, so a failing step can return it.
  bool SetParseError(const TTextCursor& s, const std::string& message);
  bool ExpectChar(TTextCursor& s, char expected);

  // The lexer.
  static void SkipWhiteSpace(TTextCursor& s) { s.SkipSpaces(); }
  // Reads the comments (and the white space around them) before the next token into texts.
  // Most tokens have none: that case is settled here, without a call.
  bool SkipComments(TTextCursor& s, std::list<std::string>& texts) {
    CurrentPos = s.Tell();
    SkipWhiteSpace(s);
    if (s.Peek() != '/') return true;
    return ReadComments(s, texts);
  }
  bool ReadComments(TTextCursor& s, std::list<std::string>& texts);
  static TConstOperand* ScanNumber(TTextCursor& s);
  static TOperandBase* ScanOperand(TTextCursor& s);
  static bool MatchTwoCharOperator(TTextCursor& s, char& code);

  // The expression parser: the root of one expression owned by the caller, or null after a
  // syntax error with every node made by the call deleted.
  TParserAtom* ParseExpression(TTextCursor& s, int minimumPriority);

 private:
  // The root's evaluation with single steps off while the body runs (NoSingleStep).
  void EvaluateWithoutSteps(TCalcInfo* info, TReturnValue* value);

  int ParsedDepth = 0;  // depth of the tree of the last ParseExpression
  // The statements of the sequences being read, innermost last. Kept from parse to parse, and lent
  // to the body parsers of definitions, so that reading a sequence makes no list of its own.
  std::vector<TParserAtom*> OwnStatements;
  std::vector<TParserAtom*>* Statements = &OwnStatements;

  // Records a run of kind from CurrentPos and moves CurrentPos to the cursor: the token is read.
  void EndToken(TCodeKind kind, const TTextCursor& s);
  // Reads the expected character (white space before it skipped), records it as kind and moves
  // CurrentPos past it; else the parse error "'c' expected".
  bool Expect(TTextCursor& s, char expected, TCodeKind kind);
  bool CheckTreeDepth(const TTextCursor& s, int depth);

  // One function per grammar rule (see Parser.cpp); depth receives the depth of the tree returned.
  TAtomPtr ParseLevel(TTextCursor& s, int minimumPriority, int& depth);
  TAtomPtr ParseSigned(TTextCursor& s, int& depth);
  TAtomPtr ParseOperand(TTextCursor& s, int operandPos, int& depth);
  bool ParseTail(TTextCursor& s, int minimumPriority, TAtomPtr& result,
                 std::list<std::string>& before, int& depth);
  bool TakeCommentsAfter(TTextCursor& s, TParserAtom* atom, std::list<std::string>* before);
  bool ParseBinary(TTextCursor& s, char code, int priority, TAtomPtr& result, int operatorPos,
                   int& depth);
  bool ParseStatement(TTextCursor& s, TStatementRun& statements, int& depth);
  TAtomPtr ParsePrimary(TTextCursor& s, std::unique_ptr<TOperandBase>&& operand, int operandPos,
                        int& depth);
  TAtomPtr ParseCall(TTextCursor& s, const std::string& name, int operandPos, int& depth);
  TAtomPtr ParseArrayReference(TTextCursor& s, const std::string& name, int operandPos, int& depth);
  TAtomPtr ParseDefinition(TTextCursor& s, int operandPos, int& depth);
  bool ParseParameters(TTextCursor& s, TFunctionDef& def);
  bool ParseBody(TTextCursor& s, TFunctionDef* def);
};

class TParser : public TParserBase {
 public:
  explicit TParser(std::list<TVarEntryBase*>* globals) : TParserBase(globals) {}

  std::string Text;  // the program text without carriage returns

  // Evaluates with floating-point exceptions masked and the hooks around it. Never throws: an
  // exception ends the run with an error, and a break that nothing reported ends it with
  // "Breaked", so a broken run never looks finished.
  TReturnValue Calculate(TCalcInfo* info) override;
  void Clear() override;
  TParserBase* NewInstance() override;
  ~TParser() override = default;
  virtual void BeforeCalculate() {}
  virtual void AfterCalculate() {}

  void SetText(const std::string& text);
  // True on success, also for an empty or blank text (no tree then). Either list may be null.
  bool ParseText(std::vector<TCodePosInfo>* codePositions,
                 std::vector<TAtomPosInfo>* atomPositions);

 private:
  bool ParseWholeText();
};

}  // namespace TolvoParser
