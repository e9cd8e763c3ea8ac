#include "interpreter/Parser.h"

#include <algorithm>
#include <cstdio>

#include "interpreter/Operators.h"
#include "interpreter/Sequence.h"
#include "interpreter/Userfunc.h"
#include "platform/System.h"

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

void DeleteTree(TParserAtom*& root) {
  delete root;
  root = nullptr;
}

}  // namespace

// ---- State, positions and errors ----

TParserBase::TParserBase(std::list<TVarEntryBase*>* globals)
    : FuncHandler(new TGlobalFuncHandler()), Vars(globals) {
  if (AddBuiltins != nullptr) AddBuiltins(this);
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
  if (RootAtom != nullptr) RootAtom->Bind(&Vars);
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
  value.SetNumber(0);
  info->SetErrorFlag(false);
  if (RootAtom == nullptr) return value;
  if (NoSingleStep && info->SingleStep) {
    // Restored on every way out, an exception included.
    struct TStepAgain {
      TCalcInfo* Info;
      ~TStepAgain() { Info->SingleStep = true; }
    } stepAgain{info};
    info->SingleStep = false;
    EvaluateAtom(RootAtom, info, &value);
  } else {
    EvaluateAtom(RootAtom, info, &value);
  }
  return value;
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
  if (info->BreakRequested.load() && !info->Error) info->SetError("Breaked");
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
  Text.reserve(text.size());
  for (char c : text) {
    if (c != '\r') Text += c;
  }
}

bool TParser::ParseText(std::list<TCodePosInfo>* codePositions,
                        std::list<TAtomPosInfo>* atomPositions) {
  PrepareArgNames();
  CodePosList = codePositions;
  AtomPosList = atomPositions;
  CodeReuse.Start(codePositions);
  AtomReuse.Start(atomPositions);
  const bool ok = ParseWholeText();
  CodeReuse.Finish();
  AtomReuse.Finish();
  return ok;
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

void TParserBase::DeleteAtoms(std::list<TParserAtom*>& atoms) {
  for (TParserAtom* atom : atoms) delete atom;
  atoms.clear();
}

TParserAtom* TParserBase::ParseExpression(TTextCursor& s, int minimumPriority) {
  ParsedDepth = 0;
  return ParseLevel(s, minimumPriority, ParsedDepth);
}

bool TParserBase::CheckTreeDepth(const TTextCursor& s, int depth) {
  if (depth <= kMaxTreeDepth) return true;
  return SetParseError(s, "Expression too deeply nested");
}

TParserAtom* TParserBase::ParseLevel(TTextCursor& s, int m, int& depth) {
  TNestingLevel level(s);
  if (s.Depth > kMaxNesting + 1) {
    SetParseError(s, "Expression too deeply nested");
    return nullptr;
  }

  std::list<std::string> before;
  SkipWhiteSpace(s);
  if (!SkipComments(s, before)) return nullptr;
  SkipWhiteSpace(s);
  const int signPos = CurrentPos = s.Tell();
  bool negate = false;
  if (s.Peek() == '-') {
    s.Ignore();
    negate = true;
    AddCodePos(CodeNumber);
  } else if (s.Peek() == '+') {
    s.Ignore();
    AddCodePos(CodeNumber);
  }
  const int operandPos = CurrentPos = s.Tell();
  if (s.AtEnd()) {
    SetParseError(s, kExpressionExpected);
    return nullptr;
  }

  TParserAtom* result = nullptr;
  if (s.Peek() == '(') {
    s.Ignore();
    AddCodePos(CodeSeparator);
    CurrentPos = s.Tell();
    result = ParseLevel(s, 0, depth);
    if (result == nullptr) return nullptr;
    if (!ExpectChar(s, ')')) {
      delete result;
      return nullptr;
    }
    AddCodePos(CodeSeparator);
    CurrentPos = s.Tell();
  } else {
    TOperandBase* operand = ScanOperand(s);
    if (operand == nullptr) {
      SetParseError(s, kExpressionExpected);
      return nullptr;
    }
    SkipWhiteSpace(s);
    result = ParsePrimary(s, operand, operandPos, depth);
    if (result == nullptr) return nullptr;
  }

  AtomStartPos = operandPos;
  AddAtomPos(result);

  if (negate) {
    auto* literal = dynamic_cast<TConstOperand*>(result);
    if (literal != nullptr && !literal->IsString()) {
      // The sign belongs to the literal itself: -2^2 is (-2)^2.
      literal->Value = -literal->Value;
    } else {
      TFunction* neg = NegateCreator->Create();
      neg->Name = "-";
      neg->AllocateArgs();
      neg->Args[0] = result;
      result = neg;
      ++depth;
      AtomStartPos = signPos;
      AddAtomPos(neg);
    }
  }

  TNewSep* sequence = nullptr;
  std::vector<TParserAtom*>& statements = *Statements;
  const size_t firstStatement = statements.size();
  auto fail = [&]() -> TParserAtom* {
    if (sequence != nullptr) {
      for (size_t i = firstStatement; i < statements.size(); ++i) delete statements[i];
      statements.resize(firstStatement);
      delete sequence;
    } else {
      delete result;
    }
    return nullptr;
  };

  for (bool firstPass = true;; firstPass = false) {
    std::list<std::string> after;
    SkipWhiteSpace(s);
    if (!SkipComments(s, after)) return fail();
    SkipWhiteSpace(s);
    if (firstPass) {
      if (!before.empty() || !after.empty()) result->AttachComments(before, after);
    } else if (!after.empty()) {
      std::list<std::string> none;
      result->AttachComments(none, after);
    }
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
      return fail();
    }
    if (p <= m) {
      if (s.AtEnd()) {
        SetParseError(s, "Unexpected end of expression");
        return fail();
      }
      s.Unget();  // the operator binds in an enclosing call
      if (twoChars) s.Unget();
      break;
    }
    AddCodePos(CodeOperator);
    CurrentPos = s.Tell();
    if (p != 1) {
      int rightDepth = 0;
      TParserAtom* right = ParseLevel(s, p, rightDepth);
      if (right == nullptr) return fail();
      TOpFunction* node = CreateOperator(code);
      node->AllocateArgs();
      node->Args[0] = result;
      node->Args[1] = right;
      result = node;
      depth = std::max(depth, rightDepth) + 1;
      if (!node->CheckArgs()) {
        SetParseError(s, "Illegal operator");
        return fail();
      }
      if (!CheckTreeDepth(s, depth)) return fail();
      AtomStartPos = operatorPos;
      AddAtomPos(node);
    } else {
      if (sequence == nullptr) {
        statements.push_back(result);
        sequence = new TNewSep();
        result = sequence;
        AtomStartPos = operatorPos;
        AddAtomPos(sequence);
      }
      const int statementPos = s.Tell();
      int statementDepth = 0;
      TParserAtom* statement = ParseLevel(s, 1, statementDepth);
      if (statement == nullptr) return fail();
      statements.push_back(statement);
      depth = std::max(depth, statementDepth);
      AtomStartPos = statementPos;
      AddAtomPos(statement);
    }
  }
  if (sequence != nullptr) {
    sequence->SetArgs(std::span<TParserAtom* const>(statements).subspan(firstStatement));
    statements.resize(firstStatement);
    ++depth;
    if (!CheckTreeDepth(s, depth)) {
      delete sequence;
      return nullptr;
    }
  }
  return result;
}

// The primary after its operand has been scanned: a call, a definition, an array reference, nul,
// or the operand itself. Takes the operand.
TParserAtom* TParserBase::ParsePrimary(TTextCursor& s, TOperandBase* operand, int operandPos,
                                       int& depth) {
  auto* variable = dynamic_cast<TOperand*>(operand);
  const int next = s.Peek();
  if (next == '(' || next == '[') {
    const bool call = next == '(';
    AddCodePos(call ? CodeFunction : CodeIdentifier);  // the name
    CurrentPos = s.Tell();
    s.Ignore();
    AddCodePos(CodeSeparator);
    CurrentPos = s.Tell();
    if (variable == nullptr) {
      delete operand;
      SetParseError(s, call ? "Syntax error" : "Operator expected");
      return nullptr;
    }
    const std::string name = variable->Name;
    delete operand;
    if (!call) return ParseArrayReference(s, name, operandPos, depth);
    if (name == "define") return ParseDefinition(s, operandPos, depth);
    return ParseCall(s, name, operandPos, depth);
  }
  depth = 1;
  if (variable != nullptr && variable->Name == "nul") {
    delete operand;
    TFunction* node = NulCreator->Create();
    node->AllocateArgs();
    AddCodePos(CodeFunction);
    CurrentPos = s.Tell();
    return node;
  }
  if (variable != nullptr) {
    AddCodePos(CodeIdentifier);
  } else {
    AddCodePos(operand->IsString() ? CodeString : CodeNumber);
  }
  CurrentPos = s.Tell();
  return operand;
}

TParserAtom* TParserBase::ParseCall(TTextCursor& s, const std::string& name, int operandPos,
                                    int& depth) {
  TFunction* node = CreateFunction(name);
  if (node == nullptr) {
    SetParseError(s, "Unknown function");
    return nullptr;
  }
  node->AllocateArgs();
  AtomStartPos = operandPos;
  AddAtomPos(node);
  depth = 1;
  const int count = node->NumArgs();
  for (int i = 0; i < count; ++i) {
    int argumentDepth = 0;
    node->Args[i] = ParseLevel(s, 0, argumentDepth);
    if (node->Args[i] == nullptr) {
      delete node;
      return nullptr;
    }
    depth = std::max(depth, argumentDepth + 1);
    if (i + 1 < count) {
      if (!ExpectChar(s, ';')) {
        delete node;
        return nullptr;
      }
      AddCodePos(CodeSeparator);
      CurrentPos = s.Tell();
    }
  }
  if (!node->CheckArgs()) {
    delete node;
    SetParseError(s, "Illegal argument");
    return nullptr;
  }
  if (!CheckTreeDepth(s, depth) || !ExpectChar(s, ')')) {
    delete node;
    return nullptr;
  }
  AddCodePos(CodeSeparator);
  CurrentPos = s.Tell();
  return node;
}

TParserAtom* TParserBase::ParseArrayReference(TTextCursor& s, const std::string& name,
                                              int operandPos, int& depth) {
  auto* node = new TOpArray(name);
  AtomStartPos = operandPos;
  AddAtomPos(node);
  if (s.Peek() == ']') {
    s.Ignore();
    AddCodePos(CodeSeparator);
    CurrentPos = s.Tell();
    TFunction* index = NulCreator->Create();
    index->AllocateArgs();
    node->Index = index;
    depth = 2;
    return node;
  }
  int indexDepth = 0;
  node->Index = ParseLevel(s, 0, indexDepth);
  depth = indexDepth + 1;
  if (node->Index == nullptr || !CheckTreeDepth(s, depth) || !ExpectChar(s, ']')) {
    delete node;
    return nullptr;
  }
  AddCodePos(CodeSeparator);
  CurrentPos = s.Tell();
  return node;
}

// define(name(parameters); body), after "define(" has been read.
TParserAtom* TParserBase::ParseDefinition(TTextCursor& s, int operandPos, int& depth) {
  SkipWhiteSpace(s);
  TOperandBase* nameOperand = ScanOperand(s);
  if (nameOperand == nullptr) {
    SetParseError(s, "Function identifier expected");
    return nullptr;
  }
  auto* nameVariable = dynamic_cast<TOperand*>(nameOperand);
  if (nameVariable == nullptr) {
    delete nameOperand;
    SetParseError(s, "Function name expected");
    return nullptr;
  }
  const std::string name = nameVariable->Name;
  delete nameOperand;
  AddCodePos(CodeFunction);
  CurrentPos = s.Tell();
  if (!ExpectChar(s, '(')) return nullptr;
  AddCodePos(CodeSeparator);
  CurrentPos = s.Tell();
  SkipWhiteSpace(s);

  auto* def = new TFunctionDef(name, this, FuncHandler);
  AtomStartPos = operandPos;
  AddAtomPos(def);
  while (s.Peek() != ')') {
    TOperandBase* param = ScanOperand(s);
    auto* paramVariable = dynamic_cast<TOperand*>(param);
    if (paramVariable == nullptr) {
      delete param;
      delete def;
      SetParseError(s, "Variable identifier expected");
      return nullptr;
    }
    const std::string paramName = paramVariable->Name;
    delete param;
    SkipWhiteSpace(s);
    AddCodePos(CodeIdentifier);
    CurrentPos = s.Tell();
    if (s.Peek() == '[') {
      s.Ignore();
      SkipWhiteSpace(s);
      if (!ExpectChar(s, ']')) {
        delete def;
        return nullptr;
      }
      AddCodePos(CodeSeparator);
      def->Params.push_back(new TArrayEntry(paramName));
    } else {
      def->Params.push_back(new TVarEntry(paramName));
    }
    SkipWhiteSpace(s);
    if (s.Peek() != ';') break;
    s.Ignore();
    AddCodePos(CodeSeparator);
    CurrentPos = s.Tell();
  }
  if (!ExpectChar(s, ')') || !ExpectChar(s, ';')) {
    delete def;
    return nullptr;
  }
  AddCodePos(CodeSeparator);
  CurrentPos = s.Tell();

  // Registered before the body is read, so the body and the rest of the text can call it.
  def->MakeCreator();
  FuncHandler->AddFunction(def);

  TParserBase* body = def->Body;
  body->CodePosList = CodePosList;
  body->AtomPosList = AtomPosList;
  body->CodeReuse = CodeReuse;
  body->AtomReuse = AtomReuse;
  body->CurrentPos = CurrentPos;
  body->Statements = Statements;
  if (NoSingleStep) body->DisableSingleStep();
  const bool bodyParsed = body->ParseTree(s, 0);
  body->Statements = &body->OwnStatements;
  // The body's records went into the same lists.
  CodeReuse = body->CodeReuse;
  AtomReuse = body->AtomReuse;
  body->CodeReuse = {};
  body->AtomReuse = {};
  if (!bodyParsed) {
    ErrorPos = body->ErrorPos;
    CurrentPos = body->CurrentPos;
    Error = body->Error;
    ErrorText = body->ErrorText;
    FuncHandler->RemoveFunction(def);
    delete def;
    return nullptr;
  }
  CurrentPos = body->CurrentPos;
  // The body tree hangs below the definition when it is deleted, bound or written back.
  depth = body->ParsedDepth + 1;
  if (!CheckTreeDepth(s, depth) || !ExpectChar(s, ')')) {
    delete def;
    return nullptr;
  }
  AddCodePos(CodeSeparator);
  CurrentPos = s.Tell();
  return def;
}

}  // namespace TolvoParser
