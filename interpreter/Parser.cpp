#include "interpreter/Parser.h"

#include <algorithm>
#include <cstdio>

#include "interpreter/Operators.h"
#include "interpreter/Sequence.h"
#include "interpreter/Userfunc.h"
#include "platform/System.h"
#include "platform/Thread.h"

namespace TolvoParser {

namespace {

const char kExceptionText[] = "Exception in parser thread, stopped";
const char kExpressionExpected[] = "Expression or identifier expected";

std::string FormatWithChar(const char* format, char c) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, c);
  return buffer;
}

// Counts one level of expression nesting on the cursor for as long as it lives.
class TNestingLevel {
 public:
  explicit TNestingLevel(TTextCursor& s) : Cursor(s) { ++Cursor.Depth; }
  ~TNestingLevel() { --Cursor.Depth; }
  TNestingLevel(const TNestingLevel&) = delete;
  TNestingLevel& operator=(const TNestingLevel&) = delete;

 private:
  TTextCursor& Cursor;
};

// The name a scanned operand is, or null for a literal. ScanOperand makes only names and
// literals, and their leaf kinds tell them apart without a look-up of the run-time type, which
// on every operand of a page cost more than reading it.
TOperand* ScannedName(TOperandBase* operand) {
  return operand != nullptr && operand->Leaf == TParserAtom::kScalarLeaf
             ? static_cast<TOperand*>(operand)
             : nullptr;
}

void DeleteTree(TParserAtom*& root) {
  delete root;
  root = nullptr;
}

}  // namespace

// ---- State, positions and errors ----

TParserBase::TParserBase(std::list<TVarEntryBase*>* globals)
    : FuncHandler(new TGlobalFuncHandler()), Creators(Builtins()), Vars(globals) {}

TCreatorMap& TParserBase::Builtins() {
  static TCreatorMap builtins;
  return builtins;
}

TParserBase::~TParserBase() {
  // The tree goes first, so its definitions take themselves out of a table that still exists.
  DeleteTree(RootAtom);
  Vars.ReleaseVariables();
  if (OwnsFuncHandler) delete FuncHandler;
}

bool TParserBase::SetParseError(const TTextCursor& s, const std::string& message) {
  ErrorPos = s.Tell();
  Error = true;
  ErrorText = message;
  return false;
}

bool TParserBase::ExpectChar(TTextCursor& s, char expected) {
  char c = 0;
  if (s.Get(c) && c == expected) return true;
  return SetParseError(s, FormatWithChar("'%c' expected", expected));
}

TFunction* TParserBase::CreateFunction(const std::string& name) {
  if (TFunctionDef* def = FuncHandler->FindUserFunction(name)) return new TFunctionCall(def);
  auto entry = Creators.find(name.c_str());
  if (entry == Creators.end() || entry->second == nullptr) return nullptr;
  return entry->second->Create();
}

TParserAtom* TParserBase::AtomAtPosition(int pos) const {
  if (AtomPosList == nullptr) return nullptr;
  TParserAtom* found = nullptr;
  int best = -1;
  for (const TAtomPosInfo& record : *AtomPosList) {
    if (record.Pos >= 0 && record.Pos <= pos && record.Pos > best) {
      best = record.Pos;
      found = record.Atom;
    }
  }
  return found;
}

bool TParserBase::AtomSpan(TParserAtom* atom, int& start, int& end) const {
  start = -1;
  end = -1;
  if (AtomPosList == nullptr) return false;
  auto first = std::find_if(AtomPosList->begin(), AtomPosList->end(),
                            [atom](const TAtomPosInfo& r) { return r.Atom == atom; });
  if (first == AtomPosList->end() || first->Pos == -1) return false;
  start = first->Pos;
  for (const TAtomPosInfo& record : *AtomPosList) {
    if (record.Atom != atom && record.Pos > start && (end == -1 || record.Pos < end)) {
      end = record.Pos;
    }
  }
  if (end == -1) end = start + 1;
  return true;
}

// ---- Parser objects ----

TParserBase* TParserBase::NewInstance() { return new TParserBase(Vars.Globals); }

void TParserBase::SetGlobalFuncHandler(TGlobalFuncHandler* table) {
  if (table == nullptr) {
    if (!OwnsFuncHandler) {
      FuncHandler = new TGlobalFuncHandler();
      OwnsFuncHandler = true;
    }
    return;
  }
  if (table == FuncHandler) return;
  if (OwnsFuncHandler) delete FuncHandler;
  FuncHandler = table;
  OwnsFuncHandler = false;
}

TAtomHierarchy* TParserBase::BuildHierarchy() {
  return RootAtom != nullptr ? RootAtom->BuildHierarchy() : nullptr;
}

void TParserBase::PrepareArgNames() {
  // The creators are process-wide, so one preparation serves every parser holding them; a map can
  // mix prepared creators with new ones (another family's), so each is asked.
  for (auto& entry : Creators) entry.second->PrepareArgNames();
  if (NegateCreator != nullptr) NegateCreator->PrepareArgNames();
}

void TParserBase::BindVariables() {
  Vars.ReleaseVariables();
  TParserAtom::BindArg(RootAtom, &Vars, false);
}

void TParserBase::Clear() {
  DeleteTree(RootAtom);
  ErrorText.clear();
  ErrorPos = 0;
  Error = false;
  Vars.ReleaseVariables();
}

bool TParserBase::ParseTree(TTextCursor& s, int minimumPriority) {
  DeleteTree(RootAtom);
  CurrentPos = 0;
  Error = false;
  s.SkipWhite = true;
  RootAtom = ParseExpression(s, minimumPriority);
  Error = RootAtom == nullptr;
  return !Error;
}

TReturnValue TParserBase::EvaluateTree(TCalcInfo* info) {
  TReturnValue value;
  EvaluateTreeInto(info, &value);
  return value;
}

void TParserBase::EvaluateWithoutSteps(TCalcInfo* info, TReturnValue* value) {
  // Restored on every way out, an exception included.
  struct TStepAgain {
    TCalcInfo* Info;
    ~TStepAgain() { Info->SingleStep = true; }
  } stepAgain{info};
  info->SingleStep = false;
  EvaluateAtom(RootAtom, info, value);
}

TReturnValue TParser::Calculate(TCalcInfo* info) {
  platform::MaskFloatingPointExceptions();
  TReturnValue result;
  try {
    BeforeCalculate();
    info->Parser = this;
    result = TParserBase::Calculate(info);
  } catch (...) {
    result.SetString(kExceptionText);
    info->SetError(kExceptionText);
  }
  // Only sequences and loops report a break themselves.
  if (info->BreakRequested.load() && !info->Error) info->ReportBreak("Breaked");
  try {
    AfterCalculate();
  } catch (...) {
    info->SetError(kExceptionText);
  }
  return result;
}

void TParser::Clear() {
  Text.clear();
  TParserBase::Clear();
}

TParserBase* TParser::NewInstance() { return new TParser(Vars.Globals); }

void TParser::SetText(const std::string& text) {
  Clear();
  Text = text;
  if (Text.find('\r') != std::string::npos) {
    Text.erase(std::remove(Text.begin(), Text.end(), '\r'), Text.end());
  }
}

bool TParser::ParseText(std::vector<TCodePosInfo>* codePositions,
                        std::vector<TAtomPosInfo>* atomPositions) {
  PrepareArgNames();
  CodePosList = codePositions;
  AtomPosList = atomPositions;
  if (codePositions != nullptr) codePositions->clear();
  if (atomPositions != nullptr) atomPositions->clear();
  return ParseWholeText();
}

bool TParser::ParseWholeText() {
  DeleteTree(RootAtom);
  if (Text.empty()) return true;
  TTextCursor s(Text);
  CurrentPos = s.Tell();
  SkipWhiteSpace(s);
  CurrentPos = s.Tell();
  if (s.AtEnd()) return true;
  if (!ParseTree(s, 0)) return false;
  SkipWhiteSpace(s);
  if (!s.AtEnd()) {
    DeleteTree(RootAtom);
    return SetParseError(s, "End of expression expected");
  }
  return true;
}

// ---- The expression parser ----
//
// The grammar, one rule per function below; m is the lowest operator priority the expression
// may take in (0 takes all), p the priority of the operator just read.
//
//   expression -> comments signed tail
//   signed     -> ['-' | '+'] operand
//   operand    -> '(' expression ')' | primary
//   primary    -> call | definition | arrayref | 'nul' | name | number | string
//   tail       -> { comments (operator expression | ',' statement) }   for operators above m
//   call, arrayref, definition: see their functions
//
// Each function returns the node it built, or null after SetParseError; a half-built node is
// owned by a TAtomPtr until it is returned, so every way out frees what the rule had made.

// The steps of one nesting level (signed, operand, tail, binary, statement) are built into their
// ParseLevel: one stack frame per level, as the nesting limit assumes, and no calls between the
// steps of a parse that runs on every key stroke.
#define KX_PARSE_STEP [[gnu::always_inline]] inline

// The statements of the sequence one tail reads, kept at the end of the parser's shared vector
// until the sequence takes them; freed with the tail when it fails. Most tails read no sequence,
// so the run starts with the first statement.
class TStatementRun {
 public:
  explicit TStatementRun(std::vector<TParserAtom*>& all) : All(all) {}
  ~TStatementRun() {
    if (!Started) return;
    for (size_t i = First; i < All.size(); ++i) delete All[i];
    All.resize(First);
  }
  TStatementRun(const TStatementRun&) = delete;
  TStatementRun& operator=(const TStatementRun&) = delete;

  bool Empty() const { return !Started; }
  void Add(TAtomPtr statement) {
    if (!Started) First = All.size();
    Started = true;
    All.push_back(statement.get());
    statement.release();
  }
  // Hands the statements to the sequence, which owns them from then on.
  void MoveInto(TNewSep* sequence) {
    sequence->SetArgs(std::span<TParserAtom* const>(All).subspan(First));
    All.resize(First);
    Started = false;
  }

 private:
  std::vector<TParserAtom*>& All;
  size_t First = 0;
  bool Started = false;
};

TParserAtom* TParserBase::ParseExpression(TTextCursor& s, int minimumPriority) {
  ParsedDepth = 0;
  return ParseLevel(s, minimumPriority, ParsedDepth).release();
}

bool TParserBase::CheckTreeDepth(const TTextCursor& s, int depth) {
  if (depth <= kMaxTreeDepth) return true;
  return SetParseError(s, "Expression too deeply nested");
}

void TParserBase::EndToken(TCodeKind kind, const TTextCursor& s) {
  AddCodePos(kind);
  CurrentPos = s.Tell();
}

bool TParserBase::Expect(TTextCursor& s, char expected, TCodeKind kind) {
  if (!ExpectChar(s, expected)) return false;
  EndToken(kind, s);
  return true;
}

// expression -> comments signed tail
TAtomPtr TParserBase::ParseLevel(TTextCursor& s, int m, int& depth) {
  TNestingLevel level(s);
  if (s.Depth > kMaxNesting + 1 || platform::RemainingStack() < kParseStackReserve) {
    SetParseError(s, "Expression too deeply nested");
    return nullptr;
  }
  std::list<std::string> before;
  SkipWhiteSpace(s);
  if (!SkipComments(s, before)) return nullptr;
  SkipWhiteSpace(s);
  TAtomPtr result = ParseSigned(s, depth);
  if (result == nullptr || !ParseTail(s, m, result, before, depth)) return nullptr;
  return result;
}

// signed -> ['-' | '+'] operand
KX_PARSE_STEP TAtomPtr TParserBase::ParseSigned(TTextCursor& s, int& depth) {
  const int signPos = CurrentPos = s.Tell();
  const bool negate = s.Peek() == '-';
  if (negate || s.Peek() == '+') {
    s.Ignore();
    EndToken(CodeNumber, s);
  }
  const int operandPos = CurrentPos;
  TAtomPtr operand = ParseOperand(s, operandPos, depth);
  if (operand == nullptr) return nullptr;
  AtomStartPos = operandPos;
  AddAtomPos(operand.get());
  if (!negate) return operand;

  if (operand->Leaf == TParserAtom::kNumberLeaf) {
    auto* literal = static_cast<TConstOperand*>(operand.get());
    // The sign belongs to the literal itself: -2^2 is (-2)^2.
    literal->Value = -literal->Value;
    return operand;
  }
  std::unique_ptr<TFunction> negation(NegateCreator->Create());
  negation->Name = "-";
  negation->AllocateArgs();
  negation->Args[0] = operand.release();
  ++depth;
  AtomStartPos = signPos;
  AddAtomPos(negation.get());
  return negation;
}

// operand -> '(' expression ')' | primary
KX_PARSE_STEP TAtomPtr TParserBase::ParseOperand(TTextCursor& s, int operandPos, int& depth) {
  if (s.AtEnd()) {
    SetParseError(s, kExpressionExpected);
    return nullptr;
  }
  if (s.Peek() == '(') {
    s.Ignore();
    EndToken(CodeSeparator, s);
    TAtomPtr inner = ParseLevel(s, 0, depth);
    if (inner == nullptr || !Expect(s, ')', CodeSeparator)) return nullptr;
    return inner;
  }
  std::unique_ptr<TOperandBase> operand(ScanOperand(s));
  if (operand == nullptr) {
    SetParseError(s, kExpressionExpected);
    return nullptr;
  }
  SkipWhiteSpace(s);
  return ParsePrimary(s, std::move(operand), operandPos, depth);
}

// tail -> { comments (operator expression | ',' statement) }   for operators above m
// (result, the expression so far, grows by each step)
KX_PARSE_STEP bool TParserBase::ParseTail(TTextCursor& s, int m, TAtomPtr& result,
                                          std::list<std::string>& before, int& depth) {
  TStatementRun statements(*Statements);
  TNewSep* sequence = nullptr;  // owned by result once a ',' has been read
  for (bool firstPass = true;; firstPass = false) {
    if (!TakeCommentsAfter(s, result.get(), firstPass ? &before : nullptr)) return false;
    CurrentPos = s.Tell();
    const int next = s.Peek();
    if (s.AtEnd() || next == ')' || next == ']' || next == ';') break;

    const int operatorPos = s.Tell();
    char code = 0;
    s.Get(code);
    const char written = code;
    const bool twoChars = MatchTwoCharOperator(s, code);
    const int p = OperatorPriority(code);
    if (p == -1) {
      SetParseError(s, FormatWithChar("Unknown operator '%c'", written));
      return false;
    }
    if (p <= m) {
      if (s.AtEnd()) {
        SetParseError(s, "Unexpected end of expression");
        return false;
      }
      s.Unget();  // the operator binds in an enclosing call
      if (twoChars) s.Unget();
      break;
    }
    EndToken(CodeOperator, s);
    if (p != 1) {
      if (!ParseBinary(s, code, p, result, operatorPos, depth)) return false;
      continue;
    }
    if (statements.Empty()) {
      statements.Add(std::move(result));
      result.reset(sequence = new TNewSep());
      AtomStartPos = operatorPos;
      AddAtomPos(sequence);
    }
    if (!ParseStatement(s, statements, depth)) return false;
  }
  if (sequence != nullptr) {
    statements.MoveInto(sequence);
    ++depth;
    if (!CheckTreeDepth(s, depth)) return false;
  }
  return true;
}

// comments after an operand or a tail's step; the first ones go with the comments before it.
KX_PARSE_STEP bool TParserBase::TakeCommentsAfter(TTextCursor& s, TParserAtom* atom,
                                                  std::list<std::string>* before) {
  std::list<std::string> after;
  SkipWhiteSpace(s);
  if (!SkipComments(s, after)) return false;
  SkipWhiteSpace(s);
  if (before != nullptr) {
    if (!before->empty() || !after.empty()) atom->AttachComments(*before, after);
  } else if (!after.empty()) {
    std::list<std::string> none;
    atom->AttachComments(none, after);
  }
  return true;
}

// operator expression: the right side binds the operators above p; the operator node takes
// the expression so far as its left side and becomes it.
KX_PARSE_STEP bool TParserBase::ParseBinary(TTextCursor& s, char code, int p, TAtomPtr& result,
                                            int operatorPos, int& depth) {
  int rightDepth = 0;
  TAtomPtr right = ParseLevel(s, p, rightDepth);
  if (right == nullptr) return false;
  TOpFunction* node = CreateOperator(code);
  node->AllocateArgs();
  node->Args[0] = result.release();
  node->Args[1] = right.release();
  result.reset(node);
  depth = std::max(depth, rightDepth) + 1;
  if (!node->CheckArgs()) return SetParseError(s, "Illegal operator");
  if (!CheckTreeDepth(s, depth)) return false;
  AtomStartPos = operatorPos;
  AddAtomPos(node);
  return true;
}

// ',' statement: an expression of the operators above the comma, appended to the sequence.
KX_PARSE_STEP bool TParserBase::ParseStatement(TTextCursor& s, TStatementRun& statements,
                                               int& depth) {
  const int statementPos = s.Tell();
  int statementDepth = 0;
  TAtomPtr statement = ParseLevel(s, 1, statementDepth);
  if (statement == nullptr) return false;
  depth = std::max(depth, statementDepth);
  AtomStartPos = statementPos;
  AddAtomPos(statement.get());
  statements.Add(std::move(statement));
  return true;
}

// primary -> call | definition | arrayref | 'nul' | name | number | string
// (the operand has been scanned; a call, definition or array reference follows a name)
TAtomPtr TParserBase::ParsePrimary(TTextCursor& s, std::unique_ptr<TOperandBase>&& operand,
                                   int operandPos, int& depth) {
  auto* variable = ScannedName(operand.get());
  const int next = s.Peek();
  if (next == '(' || next == '[') {
    const bool call = next == '(';
    EndToken(call ? CodeFunction : CodeIdentifier, s);  // the name
    s.Ignore();
    EndToken(CodeSeparator, s);
    if (variable == nullptr) {
      operand.reset();
      SetParseError(s, call ? "Syntax error" : "Operator expected");
      return nullptr;
    }
    const std::string name = variable->Name;
    operand.reset();
    if (!call) return ParseArrayReference(s, name, operandPos, depth);
    if (name == "define") return ParseDefinition(s, operandPos, depth);
    return ParseCall(s, name, operandPos, depth);
  }
  depth = 1;
  if (variable != nullptr && variable->Name == "nul") {
    operand.reset();
    std::unique_ptr<TFunction> node(NulCreator->Create());
    node->AllocateArgs();
    EndToken(CodeFunction, s);
    return node;
  }
  EndToken(variable != nullptr ? CodeIdentifier : operand->IsString() ? CodeString : CodeNumber, s);
  return operand;
}

// call -> name '(' expression {';' expression} ')'   (as many expressions as the function takes)
TAtomPtr TParserBase::ParseCall(TTextCursor& s, const std::string& name, int operandPos,
                                int& depth) {
  std::unique_ptr<TFunction> node(CreateFunction(name));
  if (node == nullptr) {
    SetParseError(s, "Unknown function");
    return nullptr;
  }
  // Built-ins are found ignoring case and written under their registered name, unless that name
  // would read back as something else: a user function's, or "define", which starts a definition.
  if (node->Name != nullptr && name != node->Name &&
      (FuncHandler->FindUserFunction(node->Name) != nullptr ||
       std::string_view(node->Name) == "define")) {
    node->Spelling = std::make_unique<std::string>(name);
  }
  node->AllocateArgs();
  AtomStartPos = operandPos;
  AddAtomPos(node.get());
  depth = 1;
  const int count = node->NumArgs();
  for (int i = 0; i < count; ++i) {
    int argumentDepth = 0;
    TAtomPtr argument = ParseLevel(s, 0, argumentDepth);
    if (argument == nullptr) return nullptr;
    node->Args[i] = argument.release();
    depth = std::max(depth, argumentDepth + 1);
    if (i + 1 < count && !Expect(s, ';', CodeSeparator)) return nullptr;
  }
  if (!node->CheckArgs()) {
    node.reset();
    SetParseError(s, "Illegal argument");
    return nullptr;
  }
  if (!CheckTreeDepth(s, depth) || !Expect(s, ')', CodeSeparator)) return nullptr;
  return node;
}

// arrayref -> name '[' [expression] ']'   (an empty index is nul)
TAtomPtr TParserBase::ParseArrayReference(TTextCursor& s, const std::string& name, int operandPos,
                                          int& depth) {
  auto node = std::make_unique<TOpArray>(name);
  AtomStartPos = operandPos;
  AddAtomPos(node.get());
  if (s.Peek() == ']') {
    s.Ignore();
    EndToken(CodeSeparator, s);
    TFunction* index = NulCreator->Create();
    index->AllocateArgs();
    node->Index = index;
    depth = 2;
    return node;
  }
  int indexDepth = 0;
  node->Index = ParseLevel(s, 0, indexDepth).release();
  depth = indexDepth + 1;
  if (node->Index == nullptr || !CheckTreeDepth(s, depth) || !Expect(s, ']', CodeSeparator)) {
    return nullptr;
  }
  return node;
}

// definition -> 'define' '(' name '(' parameters ')' ';' expression ')'   (after "define(")
TAtomPtr TParserBase::ParseDefinition(TTextCursor& s, int operandPos, int& depth) {
  SkipWhiteSpace(s);
  std::unique_ptr<TOperandBase> nameOperand(ScanOperand(s));
  if (nameOperand == nullptr) {
    SetParseError(s, "Function identifier expected");
    return nullptr;
  }
  auto* nameVariable = ScannedName(nameOperand.get());
  if (nameVariable == nullptr) {
    nameOperand.reset();
    SetParseError(s, "Function name expected");
    return nullptr;
  }
  const std::string name = nameVariable->Name;
  nameOperand.reset();
  EndToken(CodeFunction, s);
  if (!Expect(s, '(', CodeSeparator)) return nullptr;
  SkipWhiteSpace(s);

  std::unique_ptr<TFunctionDef> def(new TFunctionDef(name, this, FuncHandler));
  AtomStartPos = operandPos;
  AddAtomPos(def.get());
  // The ')' and ';' after the parameters make one record.
  if (!ParseParameters(s, *def) || !ExpectChar(s, ')') || !Expect(s, ';', CodeSeparator)) {
    return nullptr;
  }
  // Registered before the body is read, so the body and the rest of the text can call it.
  def->MakeCreator();
  FuncHandler->AddFunction(def.get());
  bool parsed;
  {
    TNestingLevel bodyLevel(s);
    parsed = ParseBody(s, def.get());
  }
  if (!parsed) {
    FuncHandler->RemoveFunction(def.get());
    return nullptr;
  }
  def->SetBodyDepth(def->Body->ParsedDepth);
  // The body tree hangs below the definition when it is deleted, bound or written back.
  depth = def->Body->ParsedDepth + 1;
  if (!CheckTreeDepth(s, depth) || !Expect(s, ')', CodeSeparator)) return nullptr;
  return def;
}

// parameters -> [name ['[' ']'] {';' name ['[' ']']}]
bool TParserBase::ParseParameters(TTextCursor& s, TFunctionDef& def) {
  while (s.Peek() != ')') {
    std::unique_ptr<TOperandBase> param(ScanOperand(s));
    auto* paramVariable = ScannedName(param.get());
    if (paramVariable == nullptr) {
      param.reset();
      return SetParseError(s, "Variable identifier expected");
    }
    const std::string paramName = paramVariable->Name;
    param.reset();
    SkipWhiteSpace(s);
    EndToken(CodeIdentifier, s);
    if (s.Peek() == '[') {
      s.Ignore();
      SkipWhiteSpace(s);
      // "[]" and the separator after it make one run from the '['.
      if (!ExpectChar(s, ']')) return false;
      AddCodePos(CodeSeparator);
      def.Params.push_back(new TArrayEntry(paramName));
    } else {
      def.Params.push_back(new TVarEntry(paramName));
    }
    SkipWhiteSpace(s);
    if (s.Peek() != ';') break;
    s.Ignore();
    EndToken(CodeSeparator, s);
  }
  return true;
}

// The body of a definition, read by the definition's own parser into the same record lists and
// statement vector; its error becomes this parser's.
bool TParserBase::ParseBody(TTextCursor& s, TFunctionDef* def) {
  TParserBase* body = def->Body;
  body->CodePosList = CodePosList;
  body->AtomPosList = AtomPosList;
  body->CurrentPos = CurrentPos;
  body->Statements = Statements;
  if (NoSingleStep) body->DisableSingleStep();
  const bool parsed = body->ParseTree(s, 0);
  body->Statements = &body->OwnStatements;
  CurrentPos = body->CurrentPos;
  if (!parsed) {
    ErrorPos = body->ErrorPos;
    Error = body->Error;
    ErrorText = body->ErrorText;
  }
  return parsed;
}

}  // namespace TolvoParser
