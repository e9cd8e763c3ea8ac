#include "builtins/Basefuncs.h"

#include "builtins/Arrayfuncs.h"
#include "builtins/Mathfuncs.h"
#include "builtins/Progfuncs.h"
#include "builtins/Strfuncs.h"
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
constexpr const char* kArray = CategoryArray;
constexpr const char* kString = CategoryString;

// clang-format off
constexpr TBaseRow kBaseRows[] = {
    {"shl", Make<TLogShl>, kMath, "a;b", nullptr, "Shifts <a> logically left by <b> bits.", nullptr, nullptr, nullptr},
    {"shr", Make<TLogShr>, kMath, nullptr, nullptr, "Shifts <a> logically right by <b> bits.", nullptr, nullptr, nullptr},
    {"and", Make<TLogAnd>, kMath, nullptr, nullptr, "Performs a bitwise 'and' between <a> and <b> and returns the result.", nullptr, nullptr, nullptr},
    {"or", Make<TLogOr>, kMath, nullptr, nullptr, "Performs a bitwise 'or' between <a> and <b> and returns the result.", nullptr, nullptr, nullptr},
    {"xor", Make<TLogXor>, kMath, nullptr, nullptr, "Performs a bitwise 'xor' between <a> and <b> and returns the result.", nullptr, nullptr, nullptr},
    {"pi", Make<TPi>, kMath, nullptr, nullptr, "Returns Pi.", nullptr, nullptr, nullptr},
    {"xorstr", Make<TXorStr>, kMath, "s", nullptr, "Performs a bitwise xor of all characters in the string <s> and returns the result.", nullptr, nullptr, nullptr},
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
    {"dez2hex", Make<TDezHex>, kMath, "a", nullptr, "Converts <a> into an hexadecimal representation.", "dez2hex(10)", "This returns 'A'.", "hex2dez(s)"},
    {"hex2dez", Make<THexDez>, kMath, "s", nullptr, "Converts the hexadecimal string <s> into decimal.", "hex2dez('a')", "This returns 10.", "hex2dez(s)"},
    {"sort", Make<TSort>, kMath, "a[];b[]", "aa", "This sorts array <a[]> in ascending order and returns the indices of the sorted elements in <b[]>. The array <a[]> is not modified by this function. The return value is the number of elements in <a[]>.", "for(i=0;i<100;i+=1;\n a[i] = random()\n),\nsort(a[];b[]),\nprintln('Maximum: '+string(a[b[length(b[])-1]])),\nprintln('Minimum: '+string(a[b[0]]))\n", "This generates 100 random number in array <a[]>. Then the sorted indices of the elements in <a[]> are returned in b[]. Then the minium and maximum values of <a[]> are displayed.", nullptr},
    {"for", Make<TFor>, kProgram, "init;cond;incr;expr", nullptr, "Implements a 'for' loop. At first <init> is evaluated. Then as long as <cond> is non zero, <expr> is evaluated and then <incr>. The example shows the normal usage of for().", "for(i=0;i<10;i+=1;\n println(i)\n)", "This prints the numbers from 0 to 9  in the output window.", "while(a;b), foreach(x,a[],expr)"},
    {"foreach", Make<TForEach>, kProgram, "x;arr[];expr", "van", "This iterates over all elements of the data array <arr[]>.For each element of <arr[]> first <x> is set to the current index in <arr[]> and then <expr> is evaluated. The return value of the foreach function is the last result of <expr> or zero.", "foreach(i; data[]; println(data[i]))", "This prints all elements of <data[]> to the output window.", "for(init,cond,incr,expr)"},
    {"number", Make<TNumber>, kProgram, "a", nullptr, "Forces <a> to be evaluated as a number.", "number('1')+number('2')", "This returns 3.", "string(s)"},
    {"string", Make<TString>, kProgram, "s", nullptr, "Forces <s> to be evaluated as a string.", "string(1)+string(2)", "This returns the string '12'.", "number(a)"},
    {"if", Make<TIf>, kProgram, "cond;then;else", nullptr, "If <cond> evaluates to non-zero then <then> is evaluated, otherwise <else> is evaluated. The return value of this function is the return value of either <then> or <else> depending on which has been evaluated. If the <else> term is not needed, the constant 'nul' can be inserted here or some arbitrary value.", "a=42,\nif(a>0;\n println('a is greater than zero');\n println('a is not greater than zero')\n)", "This prints out 'a is greater than zero'.", "while(cond; expr)"},
    {"while", Make<TWhile>, kProgram, "cond;expr", nullptr, "As long as <cond> evaluates to non-zero, <expr> is evaluated. The return value of the while() function is the result of the last evaluation of <expr> or zero.", "s='',\nwhile(length(s)<10;\n s = s + 'X'\n)", "This returns the string 'XXXXXXXXXX'.", "if(cond;expr1;expr2)"},
    {"clear", Make<TClear>, kProgram, "arr[]", "a", "This clears <arr[]> (sets its length to 0).", nullptr, nullptr, nullptr},
    {"define", Make<TDefine>, nullptr, "func;expr", nullptr, "This defines a user-defined function <func> with the expression <expr>. The variables appearing as parameters in <func> are also valid in <expr> and their values are replaced by the actual parameter values when the function is called. \n The function can be used in all expressions following the definition. The return value of this function is always 1.", "define(f(x);2*x),\nf(5)", "This returns the value 10.", nullptr},
    {"defined", Make<TDefined>, kProgram, "var", "v", "Returns -1 if the variable <var> is defined and 0 elsewhere.", "a=42,\nif(defined(a);'hello';'you')", "This returns the string 'hello', as the variable a has a value.", nullptr},
    {"not", Make<TNot>, kProgram, nullptr, nullptr, "Logically inverts <a>: If <a> is zero, 1 is returned, otherwise 0 is returned.", nullptr, nullptr, nullptr},
    {"mean", Make<TMean>, kArray, "arr[]", "a", "Returns the arithmetic mean value of arr[] or zero if length(arr[]) is zero.", nullptr, nullptr, "stddev(arr[])"},
    {"length", Make<TLength>, kArray, "a or arr[]", nullptr, "The parameter can be a string or an array. If the parameter is an array, the length of the array (i.e. the number of elements) are returned. If the parameter is a string, the length of the string is returned.", "length(string(1000))", "This returns 4 (i.e. the length of the string '1000').", nullptr},
    {"stddev", Make<TStdDev>, kArray, "arr[]", nullptr, "Returns the root mean square deviation of <arr[]> from zero.", nullptr, nullptr, "mean(arr[])"},
    {"arraymin", Make<TArrMin>, kArray, "arr[]", "a", "Returns the minimum value in <arr[]>.", nullptr, nullptr, nullptr},
    {"arraymax", Make<TArrMax>, kArray, "arr[]", "a", "Returns the maximum value in <arr[]>.", nullptr, nullptr, nullptr},
    {"seekmin", Make<TSeekMin>, kArray, "arr[]", "a", "Returns the position of the minimum value in <arr[]>.", nullptr, nullptr, "seekmax(arr[])"},
    {"seekmax", Make<TSeekMax>, kArray, "arr[]", "a", "Returns the position of the maximum value in <arr[]>.", nullptr, nullptr, "seekmin(arr[])"},
    {"append", Make<TAppend>, kArray, "a[];b[] or a[];b", "an", "This appends array <b[]> or a value b at the end of the array <a[]> and returns the new length of array <a[]>.", "for(i=0;i<2;i+=1;\n a[i]=i, b[i]=2*i),\nappend(a[],b[])", "After this the array <a[]> has the values 0,1,0,2.", "arraycopy(target[],src[],start,count)"},
    {"arraycopy", Make<TArrayCopy>, kArray, "target[];src[];start;count", "aann", "This copies <count> elements from <src[]>  into <target[]>, starting at element number <start>.The return value is the number of copied elements.", nullptr, nullptr, "append(arr1[];arr2[])"},
    {"scroll", Make<TScroll>, kArray, "arr[];value;length", "ann", "This appends <value> at the end of the array <arr[]>. If <arr> has then more than <length> elements, elements are removed at the front so that it after the operation has <length> elements. This results in a scrolling effect, where <arr[]> stays constant in length but elements are moved from the end to the front.", nullptr, nullptr, nullptr},
    {"sleep", Make<TSleep>, kProgram, nullptr, nullptr, "Holds execution <a> milliseconds.", nullptr, nullptr, nullptr},
    {"str", Make<TStr>, kString, "a;minlen;digits", nullptr, "Converts <a> into a string. The minimum character lenght of the result is given by <minlen> and the maximum number of digits is given by <digits>. If the resulting number has less characters than <minlen> an appropriate number of spaces is inserted at the beginning. If <a> has more digits than specified by <digits> it is converted into an exponential format.", "str(10000.6;6;4", "This returns '1e+04'.", "strzero(a;minlen;decimals)"},
    {"strzero", Make<TStrZero>, kString, "a;minlen;decimals", nullptr, "Converts <a> into a string. The minimum character lenght of the result is given by <minlen> and the number of decimals is given by <digits>. If the resulting number has less characters than <minlen> an appropriate number of zeroes is inserted at the beginning.", "strzero(10.6;8;4)", "This returns '010.6000'.", "str(a;minlen;digits),strblank(a;minlen;decimals)"},
    {"strblank", Make<TStrBlank>, kString, "a;minlen;decimals", nullptr, "Converts <a> into a string. The minimum character lenght of the result is given by <minlen> and the number of decimals is given by <digits>. If the resulting number has less characters than <minlen> an appropriate number of blanks is inserted at the beginning.", "strzero(10.6;8;4)", "This returns ' 10.6000'.", "str(a;minlen;digits),strzero(a;minlen;decimals)"},
    {"substr", Make<TSubStr>, kString, "s;idx;len", nullptr, "Returns the substring of <s> starting at position <idx> having the length <len>. The first position in <s> is 0", "substr('hugo';1;2)", "This returns 'ug'.", nullptr},
    {"concat", Make<TConcat>, kString, "s1;s2", nullptr, "Returns a string created by appending <s2> to <s1>. This is similar to the operation <s1+s2>, if both variables <s1> and <s2> are strings. If <s1> or <s2> is a number it is automatically converted into a string before the concatenation.", "println(concat('hey ';'you'))", "This writes 'hey you' to the output window.", nullptr},
    {"findstr", Make<TFindStr>, kString, "s;subs", nullptr, "Finds the substring <subs> in <s> and returns the starting position of <subs> in <s>. The first position is 0. If the string is not found -1 is returned.", "findstr('hugo';'ug')", "This returns 1.", nullptr},
    {"replace", Make<TReplace>, kString, "v;substr;replace", "vnn", "Finds the substring <substr> in the variable <v> and replaces all occurrences with the string <replace>. The return value is the number of occurrences found.", "v='hello you',\rreplace(v;'you';'otto'),\rprintln(v)", "This prints 'hello otto'.", nullptr},
    {"asc", Make<TAsc>, kString, "s", nullptr, "Returns the ASCII value of the first character of <s>.", "asc('x')", "The result is the ASCII code of 'x' which is 120.", "chr(a)"},
    {"chr", Make<TChr>, kString, "a", nullptr, "Returns a string consisting of a single character that has the ASCII code <a>.", "commwrite(0;'test'+chr(13))", "This writes a string 'test' terminated by a carriage return to the first serial port.", "asc(s)"},
    {"strcmp", Make<TStrCmp>, kString, "s1;s2", nullptr, "Compares the strings <s1> and <s2>. If <s1> comes after <s2> a positive value is returned. If <s2> comes after <s1> a negative value is returned. When both strings are identical 0 is returned. This function distinguishes between upper case and lower case letters.", "strcmp('alpha','egon')", "This returns a value below 0.", "stricmp(s1;s2)"},
    {"stricmp", Make<TStrICmp>, kString, "s1;s2", nullptr, "Compares the strings <s1> and <s2>. If <s1> comes after <s2> a positive value is returned. If <s2> comes after <s1> a negative value is returned. When both strings are identical 0 is returned. This function does not distinguish between upper case and lower case letters.", "strcmp('Alpha','alpha')", "This returns 0.", "strcmp(s1;s2)"},
    {"match", Make<TMatch>, kString, "s;pat", nullptr, "This returns the part of the string <s> that matches the pattern <pat>. If the pattern is not found an empty string is returned. <pat> is a so-called regular expression. This function supports the following meta-characters:\n^:  matches the beginning of the string\n$:  matches the end of the string\n.:  matches any character\n[]: character class, e.g. [0-9]\n*:  matches previous character 0 or more times\n+:  matches previous character 1 or more times\n?:  matches previous character 0 or one time\n\nThe following escape sequences are supported:\n\\b:   matches a backspace\n\\f:   matches a form feed\n\\n:   matches a newline\n\\r:   matches a carriage return\n\\s:   matches a space\n\\t:   matches a tab\n\\e:   matches the ASCII escape character\n\\DDD  matches a character given by its 1-3 ocal ASCII code\n\\xDDD matches a character given by its 1-3 hex digits\nAll other characters are directly matched to the string.", "match('The length is 120 km and more';'[0-9]+\\s*km')", "This returns '120 km'.", nullptr},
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
