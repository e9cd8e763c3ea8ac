#include "builtins/Basefuncs.h"

#include "builtins/Mathfuncs.h"
#include "builtins/Progfuncs.h"
#include "interpreter/Parser.h"
#include "platform/System.h"

namespace TolvoParser {

std::vector<TFunctionCreatorBase*> BaseFunctionTable;
uint32_t BuiltinStartTick = 0;

const char CategoryMath[] = "Math";
const char CategoryProgram[] = "Program";
const char CategoryArray[] = "Array";
const char CategoryString[] = "String";
const char CategoryFileIO[] = "File-IO";
const char CategorySystem[] = "System";
const char CategoryImage[] = "Image";
const char* const BaseCategories[7] = {CategoryMath,   CategoryProgram, CategoryArray,
                                       CategoryString, CategoryFileIO,  CategorySystem,
                                       CategoryImage};

namespace {

// One row of the registry: the name, the class (through its maker), the category and the help.
struct TBaseRow {
  const char* Name;
  TFunctionCreatorBase* (*Make)(const TBaseRow& row);
  const char* Category;
  const char* Prototype;
  const char* ArgKinds;
  const char* Description;
  const char* Example;
  const char* ExampleText;
  const char* SeeAlso;
};

template <class T>
TFunctionCreatorBase* Make(const TBaseRow& row) {
  return new TFunctionCreator<T>(row.Name, row.Prototype, row.Description, row.Example,
                                 row.ExampleText, row.SeeAlso, row.ArgKinds, row.Category);
}

constexpr const char* kMath = CategoryMath;
constexpr const char* kProgram = CategoryProgram;

// clang-format off
constexpr TBaseRow kBaseRows[] = {
    {"shl", Make<TLogShl>, kMath, "a;b", nullptr, "Shifts <a> logically left by <b> bits.", nullptr, nullptr, nullptr},
    {"shr", Make<TLogShr>, kMath, nullptr, nullptr, "Shifts <a> logically right by <b> bits.", nullptr, nullptr, nullptr},
    {"and", Make<TLogAnd>, kMath, nullptr, nullptr, "Performs a bitwise 'and' between <a> and <b> and returns the result.", nullptr, nullptr, nullptr},
    {"or", Make<TLogOr>, kMath, nullptr, nullptr, "Performs a bitwise 'or' between <a> and <b> and returns the result.", nullptr, nullptr, nullptr},
    {"xor", Make<TLogXor>, kMath, nullptr, nullptr, "Performs a bitwise 'xor' between <a> and <b> and returns the result.", nullptr, nullptr, nullptr},
    {"pi", Make<TPi>, kMath, nullptr, nullptr, "Returns Pi.", nullptr, nullptr, nullptr},
    {"sin", Make<TSin>, kMath, nullptr, nullptr, "Returns the sine of <a>.", nullptr, nullptr, nullptr},
    {"cos", Make<TCos>, kMath, nullptr, nullptr, "Returns the cosine of <a>.", nullptr, nullptr, nullptr},
    {"tan", Make<TTan>, kMath, nullptr, nullptr, "Returns the tangent of <a>.", nullptr, nullptr, nullptr},
    {"sinh", Make<TSinh>, kMath, nullptr, nullptr, "Returns the hyperbolic sine of <a>.", nullptr, nullptr, nullptr},
    {"cosh", Make<TCosh>, kMath, nullptr, nullptr, "Returns the hyperbolic cosine of <a>.", nullptr, nullptr, nullptr},
    {"tanh", Make<TTanh>, kMath, nullptr, nullptr, "Returns the hyperbolic tangent of <a>.", nullptr, nullptr, nullptr},
    {"arcsin", Make<TAsin>, kMath, nullptr, nullptr, "Returns the arc sine of <a>.", nullptr, nullptr, nullptr},
    {"arccos", Make<TAcos>, kMath, nullptr, nullptr, "Returns the arc cosine of <a>.", nullptr, nullptr, nullptr},
    {"arctan", Make<TAtan>, kMath, nullptr, nullptr, "Returns the arc tangent of <a>.", nullptr, nullptr, nullptr},
    {"arctan2", Make<TAtan2>, kMath, "y;x", nullptr, "Returns the arc tangent of <y>/<x>. The return value is in the range of -pi to pi.", nullptr, nullptr, nullptr},
    {"exp", Make<TExpFunc>, kMath, nullptr, nullptr, "Returns e raised to the <a>'th power.", nullptr, nullptr, "log(a)"},
    {"log", Make<TLogFunc>, kMath, nullptr, nullptr, "Returns the natural logarithm of <a>.", nullptr, nullptr, "exp(a)"},
    {"abs", Make<TAbsFunc>, kMath, nullptr, nullptr, "Returns the absolute value of <a>.", nullptr, nullptr, nullptr},
    {"sig", Make<TSigFunc>, kMath, nullptr, nullptr, "Returns the sign of <a>. If <a> is negative, sig(a) returns -1. If <a> is positive sig(a) return 1 and otherwise 0.", nullptr, nullptr, nullptr},
    {"mod", Make<TModFunc>, kMath, nullptr, nullptr, "Returns <a> modulo <b>.", nullptr, nullptr, nullptr},
    {"sqrt", Make<TSqrt>, kMath, nullptr, nullptr, "Returns the square root of <a>.", nullptr, nullptr, nullptr},
    {"random", Make<TRandom>, kMath, nullptr, nullptr, "Returns a random number in the range from 0 to 1.", nullptr, nullptr, nullptr},
    {"floor", Make<TFloor>, kMath, nullptr, nullptr, "Rounds <a> down to the biggest integer that is less or equal <a>.", nullptr, nullptr, nullptr},
    {"ceil", Make<TCeil>, kMath, nullptr, nullptr, "Rounds <a> up to the smallest integer that is greater or equal <a>.", nullptr, nullptr, nullptr},
    {"for", Make<TFor>, kProgram, "init;cond;incr;expr", nullptr, "Implements a 'for' loop. At first <init> is evaluated. Then as long as <cond> is non zero, <expr> is evaluated and then <incr>. The example shows the normal usage of for().", "for(i=0;i<10;i+=1;\n println(i)\n)", "This prints the numbers from 0 to 9  in the output window.", "while(a;b), foreach(x,a[],expr)"},
    {"foreach", Make<TForEach>, kProgram, "x;arr[];expr", "van", "This iterates over all elements of the data array <arr[]>.For each element of <arr[]> first <x> is set to the current index in <arr[]> and then <expr> is evaluated. The return value of the foreach function is the last result of <expr> or zero.", "foreach(i; data[]; println(data[i]))", "This prints all elements of <data[]> to the output window.", "for(init,cond,incr,expr)"},
    {"number", Make<TNumber>, kProgram, "a", nullptr, "Forces <a> to be evaluated as a number.", "number('1')+number('2')", "This returns 3.", "string(s)"},
    {"if", Make<TIf>, kProgram, "cond;then;else", nullptr, "If <cond> evaluates to non-zero then <then> is evaluated, otherwise <else> is evaluated. The return value of this function is the return value of either <then> or <else> depending on which has been evaluated. If the <else> term is not needed, the constant 'nul' can be inserted here or some arbitrary value.", "a=42,\nif(a>0;\n println('a is greater than zero');\n println('a is not greater than zero')\n)", "This prints out 'a is greater than zero'.", "while(cond; expr)"},
    {"while", Make<TWhile>, kProgram, "cond;expr", nullptr, "As long as <cond> evaluates to non-zero, <expr> is evaluated. The return value of the while() function is the result of the last evaluation of <expr> or zero.", "s='',\nwhile(length(s)<10;\n s = s + 'X'\n)", "This returns the string 'XXXXXXXXXX'.", "if(cond;expr1;expr2)"},
    {"define", Make<TDefine>, nullptr, "func;expr", nullptr, "This defines a user-defined function <func> with the expression <expr>. The variables appearing as parameters in <func> are also valid in <expr> and their values are replaced by the actual parameter values when the function is called. \n The function can be used in all expressions following the definition. The return value of this function is always 1.", "define(f(x);2*x),\nf(5)", "This returns the value 10.", nullptr},
    {"defined", Make<TDefined>, kProgram, "var", "v", "Returns -1 if the variable <var> is defined and 0 elsewhere.", "a=42,\nif(defined(a);'hello';'you')", "This returns the string 'hello', as the variable a has a value.", nullptr},
    {"not", Make<TNot>, kProgram, nullptr, nullptr, "Logically inverts <a>: If <a> is zero, 1 is returned, otherwise 0 is returned.", nullptr, nullptr, nullptr},
    {"sleep", Make<TSleep>, kProgram, nullptr, nullptr, "Holds execution <a> milliseconds.", nullptr, nullptr, nullptr},
};
// clang-format on

int UnitCounter = 0;

// Runs the unit's start-up before main and its shut-down at exit.
struct TBasefuncsUnit {
  TBasefuncsUnit() { InitBaseFunctions(); }
  ~TBasefuncsUnit() { ExitBaseFunctions(); }
} BasefuncsUnit;

}  // namespace

void RegisterBaseFunctions() {
  BuiltinStartTick = platform::GetTickCount();
  BaseFunctionTable.clear();
  BaseFunctionTable.reserve(std::size(kBaseRows));
  for (const TBaseRow& row : kBaseRows) BaseFunctionTable.push_back(row.Make(row));
}

void FreeBaseFunctions() {
  for (TFunctionCreatorBase* record : BaseFunctionTable) delete record;
  // Emptied rather than left pointing at freed records.
  BaseFunctionTable.clear();
}

void InitBaseFunctions() {
  if (UnitCounter-- != 0) return;
  RegisterBaseFunctions();
  TParserBase::AddBuiltins = AddBaseFunctions;
}

void ExitBaseFunctions() {
  if (UnitCounter++ != -1) return;
  TParserBase::AddBuiltins = nullptr;
  FreeBaseFunctions();
}

void AddBaseFunctions(TCreatorMap& creators) {
  for (TFunctionCreatorBase* record : BaseFunctionTable) {
    auto [entry, inserted] = creators.try_emplace(record->Name, record);
    if (!inserted) entry->second = record;
  }
}

void AddBaseFunctions(TParserBase* parser) { AddBaseFunctions(parser->Creators); }

}  // namespace TolvoParser
