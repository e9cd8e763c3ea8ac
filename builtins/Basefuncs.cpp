/*
 * Builds the calculator's built-in functions from one constant table and publishes them by name.
 * Each row joins a script name, the maker for the class that implements it, and the help texts
 * shown to users. Registering turns the rows into heap records held in BaseFunctionTable, then
 * copies their pointers into the map that TParserBase::Builtins() returns; AddBaseFunctions gives
 * other maps the same pointers. The table owns the records and the maps only borrow them. So
 * registration has to come before AddBaseFunctions has anything to add, and after
 * FreeBaseFunctions no map may still use a pointer it was given.
 */
#include "builtins/Basefuncs.h"

#include "builtins/Arrayfuncs.h"
#include "builtins/Fftfuncs.h"
#include "builtins/Filefuncs.h"
#include "builtins/Fitfuncs.h"
#include "builtins/Imagefuncs.h"
#include "builtins/Mathfuncs.h"
#include "builtins/Progfuncs.h"
#include "builtins/Strfuncs.h"
#include "builtins/Sysfuncs.h"
#include "interpreter/Parser.h"
#include "platform/System.h"

namespace TolvoParser {

// Owns its records through raw pointers. The vector's destructor releases the storage of the
// pointers but not the records, so FreeBaseFunctions has to delete them one by one. A pointer
// added here is handed over for good: it must come from new and stand here once, since a record
// listed twice would be deleted twice. The table is empty before registration and after freeing,
// and the loops over it then do nothing.
std::vector<TFunctionCreatorBase*> BaseFunctionTable;
// Tick count at the latest registration, and 0 until then. The type is unsigned on purpose for
// differences: subtraction of uint32_t values is modulo 2^32, so an elapsed time stays right when
// the counter wraps once. With a start of 4294967000 and a present tick of 200, 200 - 4294967000
// gives 496. A signed or wider type in such a subtraction would lose this. If the ticks are
// milliseconds, one full turn takes about 49.7 days, and longer spans start again from 0.
uint32_t BuiltinStartTick = 0;

// These names are arrays with static storage, so each has one fixed address that the rows and
// BaseCategories share. Writing the literal "Math" again elsewhere may or may not yield the same
// address, so code that compares categories by pointer has to use the constants, and other code
// should compare the text. A const at namespace scope is also local to its file unless an earlier
// declaration makes it extern, so other files can link to these only through such a declaration
// seen before this line.
const char CategoryMath[] = "Math";
// The category is a matter of help grouping chosen in the row, not of where the class is declared.
// The clear function stands under this heading although TClear is declared with the array
// built-ins, and so do the conversions number and string, which might be looked for under String.
const char CategoryProgram[] = "Program";
// Holds ten of the twelve built-in classes declared in Arrayfuncs.h. The other two are listed
// elsewhere: sort under Math and clear under Program. Moving a function to another heading means
// changing the Category of its row and nothing else in this table.
const char CategoryArray[] = "Array";
// Covers formatting, searching and comparing text. Functions that merely take or return a string
// are not all here: xorstr, dez2hex and hex2dez have Math in their rows.
const char CategoryString[] = "String";
// The spelling with the hyphen is the text that the records are built with, so changing it changes
// what any reader of the category sees. The identifiers CategoryFileIO and kFileIO are independent
// of it.
const char CategoryFileIO[] = "File-IO";
// Used by three rows: execute, gettime and gettemppath. The sleep function, though it also
// concerns time, is grouped under Program.
const char CategorySystem[] = "System";
// Used by the eight rows at the end of the table. One of them, calcperiod, works on a plain
// waveform rather than on pixels, so the heading does not imply that the data are an image.
const char CategoryImage[] = "Image";
// The list of headings, in the order in which the constants are defined. The bound is written out,
// so a new category needs three edits: its constant, its entry here and the number 7. Eight
// entries with the bound left at 7 would not compile, while too few entries would compile and
// leave null pointers at the end. The list does not cover every row: define sets no Category and
// so has whatever default TFunctionRow provides, which means that a walk over these seven headings
// alone does not come upon it.
const char* const BaseCategories[7] = {CategoryMath,   CategoryProgram, CategoryArray,
                                       CategoryString, CategoryFileIO,  CategorySystem,
                                       CategoryImage};

namespace {

// Short aliases that keep the rows narrow; each holds the address of the array above, not a copy
// of its text. They can be constexpr because the address of an object with static storage is a
// constant expression, and they have to be, since kBaseRows is constexpr and each of its
// initializers must be constant too. A name computed at run time could therefore not be used as a
// Category in this table.
constexpr const char* kMath = CategoryMath;
// Rows with this category show how members are left out. The designators must follow the order in
// which TFunctionRow declares its members: Name, Make, Category, Prototype, ArgKinds, Description,
// Example, ExampleText, SeeAlso. Skipping one is allowed and gives it its default, as the row for
// not does with Prototype; swapping two does not compile. In texts for functions such as for,
// while and if, the parameters are expressions that get evaluated as the function runs, perhaps
// many times or not at all, rather than values worked out beforehand.
constexpr const char* kProgram = CategoryProgram;
// Where a row gives ArgKinds, it has one letter per parameter of Prototype, in the same order, so
// the two have to be changed together. In these rows the letter a stands at parameters written
// with [], and v at a plain variable name. For example, arraycopy has target[];src[];start;count
// and "aann". The letter n does not rule out an array: append uses "an" because its second
// parameter may be an array or a single value. The row for length has no ArgKinds, and its text
// accepts a string as well as an array.
constexpr const char* kArray = CategoryArray;
// The texts pass through C++ escaping before a user sees them. In the row for match, \\s in the
// source is shown as \s, while \n is a real line break that lays out the list of meta-characters.
// A backslash meant for the reader must therefore be doubled. The row for replace is the one
// String row with ArgKinds, "vnn": its first parameter names the variable whose content gets
// changed, so an expression or a literal would leave nowhere to store the result.
constexpr const char* kString = CategoryString;
// Both matrix rows describe the same column-after-column layout, and a change to one text or
// function has to keep the other in step. With 200 values and 2 columns there are 100 lines: value
// 0 starts the first column and value 100 starts the second. Reading that file gives a line count
// of 100, so copying 100 elements from position 100, as the example of readmatrix does with
// linecount, yields the second column. The ArgKinds differ, "an" against "nan", because the array
// comes first in one and second in the other.
constexpr const char* kFileIO = CategoryFileIO;
// The row for execute documents two rules that scripts depend on: double quotes group words
// containing blanks, and no command shell takes part. Pipes, wildcards and redirection thus need
// an explicit shell, as its last example shows with sh -c. The rows for gettime and gettemppath
// have no Prototype, like other rows whose parameters are left to the default.
constexpr const char* kSystem = CategorySystem;
constexpr const char* kImage = CategoryImage;

// clang-format off
constexpr TFunctionRow kBaseRows[] = {
    {.Name = "shl", .Make = MakeCreator<TLogShl>, .Category = kMath, .Prototype = "a;b",
     .Description = "Shifts <a> logically left by <b> bits."},
    {.Name = "shr", .Make = MakeCreator<TLogShr>, .Category = kMath,
     .Description = "Shifts <a> logically right by <b> bits."},
    {.Name = "and", .Make = MakeCreator<TLogAnd>, .Category = kMath,
     .Description = "Performs a bitwise 'and' between <a> and <b> and returns the result."},
    {.Name = "or", .Make = MakeCreator<TLogOr>, .Category = kMath,
     .Description = "Performs a bitwise 'or' between <a> and <b> and returns the result."},
    {.Name = "xor", .Make = MakeCreator<TLogXor>, .Category = kMath,
     .Description = "Performs a bitwise 'xor' between <a> and <b> and returns the result."},
    {.Name = "pi", .Make = MakeCreator<TPi>, .Category = kMath, .Description = "Returns Pi."},
    {.Name = "xorstr", .Make = MakeCreator<TXorStr>, .Category = kMath, .Prototype = "s",
     .Description =
         "Performs a bitwise xor of all characters in the string <s> and returns the result."},
    {.Name = "sin", .Make = MakeCreator<TSin>, .Category = kMath,
     .Description = "Returns the sine of <a>."},
    {.Name = "cos", .Make = MakeCreator<TCos>, .Category = kMath,
     .Description = "Returns the cosine of <a>."},
    {.Name = "tan", .Make = MakeCreator<TTan>, .Category = kMath,
     .Description = "Returns the tangent of <a>."},
    {.Name = "sinh", .Make = MakeCreator<TSinh>, .Category = kMath,
     .Description = "Returns the hyperbolic sine of <a>."},
    {.Name = "cosh", .Make = MakeCreator<TCosh>, .Category = kMath,
     .Description = "Returns the hyperbolic cosine of <a>."},
    {.Name = "tanh", .Make = MakeCreator<TTanh>, .Category = kMath,
     .Description = "Returns the hyperbolic tangent of <a>."},
    {.Name = "arcsin", .Make = MakeCreator<TAsin>, .Category = kMath,
     .Description = "Returns the arc sine of <a>."},
    {.Name = "arccos", .Make = MakeCreator<TAcos>, .Category = kMath,
     .Description = "Returns the arc cosine of <a>."},
    {.Name = "arctan", .Make = MakeCreator<TAtan>, .Category = kMath,
     .Description = "Returns the arc tangent of <a>."},
    {.Name = "arctan2", .Make = MakeCreator<TAtan2>, .Category = kMath, .Prototype = "y;x",
     .Description =
         "Returns the arc tangent of <y>/<x>. The return value is in the range of -pi to pi."},
    {.Name = "exp", .Make = MakeCreator<TExpFunc>, .Category = kMath,
     .Description = "Returns e raised to the <a>'th power.",
     .SeeAlso = "log(a)"},
    {.Name = "log", .Make = MakeCreator<TLogFunc>, .Category = kMath,
     .Description = "Returns the natural logarithm of <a>.",
     .SeeAlso = "exp(a)"},
    {.Name = "abs", .Make = MakeCreator<TAbsFunc>, .Category = kMath,
     .Description = "Returns the absolute value of <a>."},
    {.Name = "sig", .Make = MakeCreator<TSigFunc>, .Category = kMath,
     .Description =
         "Returns the sign of <a>. If <a> is negative, sig(a) returns -1. If <a> is positive "
         "sig(a) return 1 and otherwise 0."},
    {.Name = "mod", .Make = MakeCreator<TModFunc>, .Category = kMath,
     .Description = "Returns <a> modulo <b>."},
    {.Name = "sqrt", .Make = MakeCreator<TSqrt>, .Category = kMath,
     .Description = "Returns the square root of <a>."},
    {.Name = "random", .Make = MakeCreator<TRandom>, .Category = kMath,
     .Description = "Returns a random number in the range from 0 to 1."},
    {.Name = "floor", .Make = MakeCreator<TFloor>, .Category = kMath,
     .Description = "Rounds <a> down to the biggest integer that is less or equal <a>."},
    {.Name = "ceil", .Make = MakeCreator<TCeil>, .Category = kMath,
     .Description = "Rounds <a> up to the smallest integer that is greater or equal <a>."},
    {.Name = "dez2hex", .Make = MakeCreator<TDezHex>, .Category = kMath, .Prototype = "a",
     .Description = "Converts <a> into an hexadecimal representation.",
     .Example = "dez2hex(10)",
     .ExampleText = "This returns 'A'.",
     .SeeAlso = "hex2dez(s)"},
    {.Name = "hex2dez", .Make = MakeCreator<THexDez>, .Category = kMath, .Prototype = "s",
     .Description = "Converts the hexadecimal string <s> into decimal.",
     .Example = "hex2dez('a')",
     .ExampleText = "This returns 10.",
     .SeeAlso = "hex2dez(s)"},
    {.Name = "sort", .Make = MakeCreator<TSort>, .Category = kMath, .Prototype = "a[];b[]",
     .ArgKinds = "aa",
     .Description =
         "This sorts array <a[]> in ascending order and returns the indices of the sorted "
         "elements in <b[]>. The array <a[]> is not modified by this function. The return value "
         "is the number of elements in <a[]>.",
     .Example =
         "for(i=0;i<100;i+=1;\n"
         " a[i] = random()\n"
         "),\n"
         "sort(a[];b[]),\n"
         "println('Maximum: '+string(a[b[length(b[])-1]])),\n"
         "println('Minimum: '+string(a[b[0]]))\n",
     .ExampleText =
         "This generates 100 random number in array <a[]>. Then the sorted indices of the "
         "elements in <a[]> are returned in b[]. Then the minium and maximum values of <a[]> are "
         "displayed."},
    {.Name = "lfit", .Make = MakeCreator<TLFit>, .Category = kMath,
     .Prototype = "xdata[];ydata[];order;p[]", .ArgKinds = "aana",
     .Description =
         "Fits a polynomial to the data points given by <xdata[]> and <ydata[]> by linear least "
         "squares. <order> is the number of coefficients, so an order of 3 fits a polynomial of "
         "the second degree. The coefficients are returned in <p[]>, the constant term first: y "
         "= p[0] + p[1]*x + p[2]*x^2 + ... If <xdata[]> is not an array (for example 0), the "
         "indices 0, 1, 2, ... of <ydata[]> are used as x values. The return value is 1 if the "
         "fit succeeded and 0 otherwise.",
     .Example = "for(i=0;i<10;i+=1;\n y[i] = 2 + 3*i + i^2\n),\nlfit(0;y[];3;p[])",
     .ExampleText =
         "This fits a polynomial of the second degree to ten points. Afterwards p[] holds the "
         "coefficients 2, 3 and 1.",
     .SeeAlso = "fit(xdata[];ydata[];p[];x;func;minvals[];maxvals[];chisq)"},
    {.Name = "fit", .Make = MakeCreator<TFit>, .Category = kMath,
     .Prototype = "xdata[];ydata[];p[];x;func;minvals[];maxvals[];chisq", .ArgKinds = "aaavnnnn",
     .Description =
         "Fits the expression <func> to the data points given by <xdata[]> and <ydata[]> by "
         "adjusting the parameters in <p[]> with the Levenberg-Marquardt method. <func> uses the "
         "variable <x> and the elements of <p[]>: for each data point <x> is set to its x value "
         "and <func> is evaluated. <p[]> holds the start values and receives the fitted "
         "parameters. If <minvals[]> and <maxvals[]> are arrays of the same length as <p[]>, "
         "each parameter is kept between its minimum and maximum; otherwise (for example 0) the "
         "parameters are not bounded. The sum of the squared deviations is stored in the "
         "variable <chisq>. The return value is -1 if the fit succeeded and 0 otherwise.",
     .Example =
         "for(i=0;i<500;i+=1;\n"
         " xd[i] = i/50 - 5,\n"
         " yd[i] = 2*xd[i]^2 - 3 + random() - 0.5\n"
         "),\n"
         "p[0] = 1, p[1] = -1,\n"
         "fit(xd[];yd[];p[];x;p[0]*x^2 + p[1];0;0;chi)",
     .ExampleText =
         "This creates 500 points of a noisy parabola and fits the function p[0]*x^2 + p[1] to "
         "them, starting from p[0] = 1 and p[1] = -1. Afterwards p[0] is close to 2, p[1] is "
         "close to -3 and chi holds the sum of the squared deviations."},
    {.Name = "fft", .Make = MakeCreator<TFFT>, .Category = kMath,
     .Prototype = "xdata[];ydata[];apo;resincr;pad;normout[];realout[];imgout[];scaleout[]",
     .ArgKinds = "nannnnnnn",
     .Description =
         "Calculates the fast Fourier transform of the real data in <ydata[]>. The data are "
         "extended to a power of two points by padding with the value chosen by <pad>: 0 the "
         "mean value, 1 the first value, 2 the last value. <apo> chooses the apodisation: 0 "
         "none, 1 the pad value is subtracted, 2 a parabolic window, 3 a sine square window. "
         "Each step of <resincr> (0 to 10) doubles the number of points and so the frequency "
         "resolution. The amplitudes are returned in <normout[]>, the real and imaginary parts "
         "in <realout[]> and <imgout[]>, each with half as many values as the transform has "
         "points. If <xdata[]> holds the sampling times of the data (as many values as "
         "<ydata[]>), <scaleout[]> receives the frequency of each value. An output array that is "
         "not needed can be given as 0. The return value is the number of points of the "
         "transform.",
     .Example =
         "for(i=0;i<256;i+=1;\n"
         " t[i] = i/1000,\n"
         " y[i] = sin(2*pi()*50*t[i])\n"
         "),\n"
         "fft(t[];y[];3;0;0;amp[];re[];im[];freq[]),\n"
         "plotxy(0;0;freq[];amp[])",
     .ExampleText =
         "This samples a sine wave of 50 Hz at 1 kHz, transforms it with a sine square window "
         "and plots its spectrum.",
     .SeeAlso = "invfft(real[];img[];out[])"},
    {.Name = "invfft", .Make = MakeCreator<TInvFFT>, .Category = kMath,
     .Prototype = "real[];img[];out[]", .ArgKinds = "aaa",
     .Description =
         "Calculates the inverse fast Fourier transform of the half spectrum given by its real "
         "parts <real[]> and imaginary parts <img[]>, as fft() returns them. The number of "
         "values used is the smaller length of the two arrays; it must be a power of two. The "
         "real data, twice as many values, are returned in <out[]>. The return value is the "
         "number of values in <out[]>.",
     .Example =
         "for(i=0;i<64;i+=1; y[i] = sin(i/5)),\n"
         "fft(0;y[];0;0;0;0;re[];im[];0),\n"
         "invfft(re[];im[];back[])",
     .ExampleText =
         "This transforms 64 values and back again: afterwards back[] holds the values of y[].",
     .SeeAlso = "fft(xdata[];ydata[];apo;resincr;pad;normout[];realout[];imgout[];scaleout[])"},
    {.Name = "for", .Make = MakeCreator<TFor>, .Category = kProgram,
     .Prototype = "init;cond;incr;expr",
     .Description =
         "Implements a 'for' loop. At first <init> is evaluated. Then as long as <cond> is non "
         "zero, <expr> is evaluated and then <incr>. The example shows the normal usage of for().",
     .Example = "for(i=0;i<10;i+=1;\n println(i)\n)",
     .ExampleText = "This prints the numbers from 0 to 9  in the output window.",
     .SeeAlso = "while(a;b), foreach(x,a[],expr)"},
    {.Name = "foreach", .Make = MakeCreator<TForEach>, .Category = kProgram,
     .Prototype = "x;arr[];expr", .ArgKinds = "van",
     .Description =
         "This iterates over all elements of the data array <arr[]>.For each element of <arr[]> "
         "first <x> is set to the current index in <arr[]> and then <expr> is evaluated. The "
         "return value of the foreach function is the last result of <expr> or zero.",
     .Example = "foreach(i; data[]; println(data[i]))",
     .ExampleText = "This prints all elements of <data[]> to the output window.",
     .SeeAlso = "for(init,cond,incr,expr)"},
    {.Name = "number", .Make = MakeCreator<TNumber>, .Category = kProgram, .Prototype = "a",
     .Description = "Forces <a> to be evaluated as a number.",
     .Example = "number('1')+number('2')",
     .ExampleText = "This returns 3.",
     .SeeAlso = "string(s)"},
    {.Name = "string", .Make = MakeCreator<TString>, .Category = kProgram, .Prototype = "s",
     .Description = "Forces <s> to be evaluated as a string.",
     .Example = "string(1)+string(2)",
     .ExampleText = "This returns the string '12'.",
     .SeeAlso = "number(a)"},
    {.Name = "if", .Make = MakeCreator<TIf>, .Category = kProgram, .Prototype = "cond;then;else",
     .Description =
         "If <cond> evaluates to non-zero then <then> is evaluated, otherwise <else> is "
         "evaluated. The return value of this function is the return value of either <then> or "
         "<else> depending on which has been evaluated. If the <else> term is not needed, the "
         "constant 'nul' can be inserted here or some arbitrary value.",
     .Example =
         "a=42,\n"
         "if(a>0;\n"
         " println('a is greater than zero');\n"
         " println('a is not greater than zero')\n"
         ")",
     .ExampleText = "This prints out 'a is greater than zero'.",
     .SeeAlso = "while(cond; expr)"},
    {.Name = "while", .Make = MakeCreator<TWhile>, .Category = kProgram, .Prototype = "cond;expr",
     .Description =
         "As long as <cond> evaluates to non-zero, <expr> is evaluated. The return value of the "
         "while() function is the result of the last evaluation of <expr> or zero.",
     .Example = "s='',\nwhile(length(s)<10;\n s = s + 'X'\n)",
     .ExampleText = "This returns the string 'XXXXXXXXXX'.",
     .SeeAlso = "if(cond;expr1;expr2)"},
    {.Name = "clear", .Make = MakeCreator<TClear>, .Category = kProgram, .Prototype = "arr[]",
     .ArgKinds = "a",
     .Description = "This clears <arr[]> (sets its length to 0)."},
    {.Name = "define", .Make = MakeCreator<TDefine>, .Prototype = "func;expr",
     .Description =
         "This defines a user-defined function <func> with the expression <expr>. The variables "
         "appearing as parameters in <func> are also valid in <expr> and their values are "
         "replaced by the actual parameter values when the function is called. \n The function "
         "can be used in all expressions following the definition. The return value of this "
         "function is always 1.",
     .Example = "define(f(x);2*x),\nf(5)",
     .ExampleText = "This returns the value 10."},
    {.Name = "defined", .Make = MakeCreator<TDefined>, .Category = kProgram, .Prototype = "var",
     .ArgKinds = "v",
     .Description = "Returns -1 if the variable <var> is defined and 0 elsewhere.",
     .Example = "a=42,\nif(defined(a);'hello';'you')",
     .ExampleText = "This returns the string 'hello', as the variable a has a value."},
    {.Name = "not", .Make = MakeCreator<TNot>, .Category = kProgram,
     .Description =
         "Logically inverts <a>: If <a> is zero, 1 is returned, otherwise 0 is returned."},
    {.Name = "mean", .Make = MakeCreator<TMean>, .Category = kArray, .Prototype = "arr[]",
     .ArgKinds = "a",
     .Description = "Returns the arithmetic mean value of arr[] or zero if length(arr[]) is zero.",
     .SeeAlso = "stddev(arr[])"},
    {.Name = "length", .Make = MakeCreator<TLength>, .Category = kArray, .Prototype = "a or arr[]",
     .Description =
         "The parameter can be a string or an array. If the parameter is an array, the length of "
         "the array (i.e. the number of elements) are returned. If the parameter is a string, "
         "the length of the string is returned.",
     .Example = "length(string(1000))",
     .ExampleText = "This returns 4 (i.e. the length of the string '1000')."},
    {.Name = "stddev", .Make = MakeCreator<TStdDev>, .Category = kArray, .Prototype = "arr[]",
     .Description = "Returns the root mean square deviation of <arr[]> from zero.",
     .SeeAlso = "mean(arr[])"},
    {.Name = "arraymin", .Make = MakeCreator<TArrMin>, .Category = kArray, .Prototype = "arr[]",
     .ArgKinds = "a",
     .Description = "Returns the minimum value in <arr[]>."},
    {.Name = "arraymax", .Make = MakeCreator<TArrMax>, .Category = kArray, .Prototype = "arr[]",
     .ArgKinds = "a",
     .Description = "Returns the maximum value in <arr[]>."},
    {.Name = "seekmin", .Make = MakeCreator<TSeekMin>, .Category = kArray, .Prototype = "arr[]",
     .ArgKinds = "a",
     .Description = "Returns the position of the minimum value in <arr[]>.",
     .SeeAlso = "seekmax(arr[])"},
    {.Name = "seekmax", .Make = MakeCreator<TSeekMax>, .Category = kArray, .Prototype = "arr[]",
     .ArgKinds = "a",
     .Description = "Returns the position of the maximum value in <arr[]>.",
     .SeeAlso = "seekmin(arr[])"},
    {.Name = "append", .Make = MakeCreator<TAppend>, .Category = kArray,
     .Prototype = "a[];b[] or a[];b", .ArgKinds = "an",
     .Description =
         "This appends array <b[]> or a value b at the end of the array <a[]> and returns the "
         "new length of array <a[]>.",
     .Example = "for(i=0;i<2;i+=1;\n a[i]=i, b[i]=2*i),\nappend(a[];b[])",
     .ExampleText = "After this the array <a[]> has the values 0,1,0,2.",
     .SeeAlso = "arraycopy(target[],src[],start,count)"},
    {.Name = "arraycopy", .Make = MakeCreator<TArrayCopy>, .Category = kArray,
     .Prototype = "target[];src[];start;count", .ArgKinds = "aann",
     .Description =
         "This copies <count> elements from <src[]>  into <target[]>, starting at element number "
         "<start>.The return value is the number of copied elements.",
     .SeeAlso = "append(arr1[];arr2[])"},
    {.Name = "scroll", .Make = MakeCreator<TScroll>, .Category = kArray,
     .Prototype = "arr[];value;length", .ArgKinds = "ann",
     .Description =
         "This appends <value> at the end of the array <arr[]>. If <arr> has then more than "
         "<length> elements, elements are removed at the front so that it after the operation "
         "has <length> elements. This results in a scrolling effect, where <arr[]> stays "
         "constant in length but elements are moved from the end to the front."},
    {.Name = "sleep", .Make = MakeCreator<TSleep>, .Category = kProgram,
     .Description = "Holds execution <a> milliseconds."},
    // The three texts below keep "lenght": users know them as they are.
    {.Name = "str", .Make = MakeCreator<TStr>, .Category = kString, .Prototype = "a;minlen;digits",
     .Description =
         "Converts <a> into a string. The minimum character lenght of the result is given by "
         "<minlen> and the maximum number of digits is given by <digits>. If the resulting "
         "number has less characters than <minlen> an appropriate number of spaces is inserted "
         "at the beginning. If <a> has more digits than specified by <digits> it is converted "
         "into an exponential format.",
     .Example = "str(10000.6;6;4)",
     .ExampleText = "This returns '1e+04'.",
     .SeeAlso = "strzero(a;minlen;decimals)"},
    {.Name = "strzero", .Make = MakeCreator<TStrZero>, .Category = kString,
     .Prototype = "a;minlen;decimals",
     .Description =
         "Converts <a> into a string. The minimum character lenght of the result is given by "
         "<minlen> and the number of decimals is given by <digits>. If the resulting number has "
         "less characters than <minlen> an appropriate number of zeroes is inserted at the "
         "beginning.",
     .Example = "strzero(10.6;8;4)",
     .ExampleText = "This returns '010.6000'.",
     .SeeAlso = "str(a;minlen;digits),strblank(a;minlen;decimals)"},
    {.Name = "strblank", .Make = MakeCreator<TStrBlank>, .Category = kString,
     .Prototype = "a;minlen;decimals",
     .Description =
         "Converts <a> into a string. The minimum character lenght of the result is given by "
         "<minlen> and the number of decimals is given by <digits>. If the resulting number has "
         "less characters than <minlen> an appropriate number of blanks is inserted at the "
         "beginning.",
     .Example = "strzero(10.6;8;4)",
     .ExampleText = "This returns ' 10.6000'.",
     .SeeAlso = "str(a;minlen;digits),strzero(a;minlen;decimals)"},
    {.Name = "substr", .Make = MakeCreator<TSubStr>, .Category = kString, .Prototype = "s;idx;len",
     .Description =
         "Returns the substring of <s> starting at position <idx> having the length <len>. The "
         "first position in <s> is 0",
     .Example = "substr('hugo';1;2)",
     .ExampleText = "This returns 'ug'."},
    {.Name = "concat", .Make = MakeCreator<TConcat>, .Category = kString, .Prototype = "s1;s2",
     .Description =
         "Returns a string created by appending <s2> to <s1>. This is similar to the operation "
         "<s1+s2>, if both variables <s1> and <s2> are strings. If <s1> or <s2> is a number it "
         "is automatically converted into a string before the concatenation.",
     .Example = "println(concat('hey ';'you'))",
     .ExampleText = "This writes 'hey you' to the output window."},
    {.Name = "findstr", .Make = MakeCreator<TFindStr>, .Category = kString, .Prototype = "s;subs",
     .Description =
         "Finds the substring <subs> in <s> and returns the starting position of <subs> in <s>. "
         "The first position is 0. If the string is not found -1 is returned.",
     .Example = "findstr('hugo';'ug')",
     .ExampleText = "This returns 1."},
    {.Name = "replace", .Make = MakeCreator<TReplace>, .Category = kString,
     .Prototype = "v;substr;replace", .ArgKinds = "vnn",
     .Description =
         "Finds the substring <substr> in the variable <v> and replaces all occurrences with the "
         "string <replace>. The return value is the number of occurrences found.",
     .Example = "v='hello you',\rreplace(v;'you';'otto'),\rprintln(v)",
     .ExampleText = "This prints 'hello otto'."},
    {.Name = "asc", .Make = MakeCreator<TAsc>, .Category = kString, .Prototype = "s",
     .Description = "Returns the ASCII value of the first character of <s>.",
     .Example = "asc('x')",
     .ExampleText = "The result is the ASCII code of 'x' which is 120.",
     .SeeAlso = "chr(a)"},
    {.Name = "chr", .Make = MakeCreator<TChr>, .Category = kString, .Prototype = "a",
     .Description =
         "Returns a string consisting of a single character that has the ASCII code <a>.",
     .Example = "commwrite(0;'test'+chr(13))",
     .ExampleText =
         "This writes a string 'test' terminated by a carriage return to the first serial port.",
     .SeeAlso = "asc(s)"},
    {.Name = "strcmp", .Make = MakeCreator<TStrCmp>, .Category = kString, .Prototype = "s1;s2",
     .Description =
         "Compares the strings <s1> and <s2>. If <s1> comes after <s2> a positive value is "
         "returned. If <s2> comes after <s1> a negative value is returned. When both strings are "
         "identical 0 is returned. This function distinguishes between upper case and lower case "
         "letters.",
     .Example = "strcmp('alpha';'egon')",
     .ExampleText = "This returns a value below 0.",
     .SeeAlso = "stricmp(s1;s2)"},
    {.Name = "stricmp", .Make = MakeCreator<TStrICmp>, .Category = kString, .Prototype = "s1;s2",
     .Description =
         "Compares the strings <s1> and <s2>. If <s1> comes after <s2> a positive value is "
         "returned. If <s2> comes after <s1> a negative value is returned. When both strings are "
         "identical 0 is returned. This function does not distinguish between upper case and "
         "lower case letters.",
     .Example = "stricmp('Alpha';'alpha')",
     .ExampleText = "This returns 0.",
     .SeeAlso = "strcmp(s1;s2)"},
    {.Name = "match", .Make = MakeCreator<TMatch>, .Category = kString, .Prototype = "s;pat",
     .Description =
         "This returns the part of the string <s> that matches the pattern <pat>. If the pattern "
         "is not found an empty string is returned. <pat> is a so-called regular expression. "
         "This function supports the following meta-characters:\n^:  matches the beginning of "
         "the string\n$:  matches the end of the string\n.:  matches any character\n[]: "
         "character class, e.g. [0-9]\n*:  matches previous character 0 or more times\n+:  "
         "matches previous character 1 or more times\n?:  matches previous character 0 or one "
         "time\n\nThe following escape sequences are supported:\n\\b:   matches a backspace\n"
         "\\f:   matches a form feed\n\\n:   matches a newline\n\\r:   matches a carriage "
         "return\n\\s:   matches a space\n\\t:   matches a tab\n\\e:   matches the ASCII escape "
         "character\n\\DDD  matches a character given by its 1-3 ocal ASCII code\n\\xDDD matches "
         "a character given by its 1-3 hex digits\nAll other characters are directly matched to "
         "the string.",
     .Example = "match('The length is 120 km and more';'[0-9]+\\s*km')",
     .ExampleText = "This returns '120 km'."},
    {.Name = "readmatrix", .Make = MakeCreator<TMatrixReader>, .Category = kFileIO,
     .Prototype = "arr[];fname", .ArgKinds = "an",
     .Description =
         "Reads the ASCII file specified by <fname> into the array <arr[]>. The file should "
         "contain numbers organized in multiple columns, like a file written by the function "
         "writematrix(). The first column of the file is filled into the first elements of "
         "<arr[]>, then follows the second column and so on. The return value of readmatrix() is "
         "the number of lines read. The number of columns in <arr[]> can be calculated by "
         "dividing the length of <arr[]> by the number of lines read.",
     .Example =
         "linecount = readmatrix(outArr[];'test.txt'),\n"
         "arraycopy(scala[];outArr[];0;linecount),\n"
         "arraycopy(data[];outArr[];linecount;linecount),\n"
         "plotxy(0;0;scala[];data[])",
     .ExampleText =
         "This reads the file 'test.txt', generates a scala and a data array and plots the "
         "result.",
     .SeeAlso = "writematrix(file;data[];cols)"},
    {.Name = "writematrix", .Make = MakeCreator<TMatrixWriter>, .Category = kFileIO,
     .Prototype = "file;data[];cols", .ArgKinds = "nan",
     .Description =
         "This writes the data array <data[]> into to file <file>, splitting the array <data[]> "
         "in <cols> columns. The columns in <file> are organized so that the first elements in "
         "<data[]> are written in the first column then follows the second column and so on.",
     .Example =
         "for(i=0;i<100;i+=1;\n"
         " xdata[i] = i, ydata[i] = sin(i * 2*pi() / 100)\n"
         "),\n"
         "plotxy(0;0;xdata[];ydata[]),\n"
         "append(xdata[];ydata[]),\n"
         "writematrix('test.txt';xdata[];2)",
     .ExampleText =
         "This creates two arrays <xdata[]> and <ydata[]> which are plotted on the screen and "
         "then written into the file 'test.txt'.",
     .SeeAlso = "readmatrix(arr[];fname)"},
    {.Name = "fileappend", .Make = MakeCreator<TFileAppend>, .Category = kFileIO,
     .Prototype = "fname;s",
     .Description =
         "Appends the text string <s> to the file <fname>. If the file doesn't exist, it is "
         "created. This function always returns 1.",
     .Example =
         "a = 10, b = 42,\n"
         "fileappend('test.txt';string(a)+chr(9)+string(b)+chr(13)+chr(10))",
     .ExampleText = "This adds a line with two numbers separated by a tab to the file 'test.txt'.",
     .SeeAlso = "filewrite(fname;s)"},
    {.Name = "filewrite", .Make = MakeCreator<TFileWrite>, .Category = kFileIO,
     .Prototype = "fname;s",
     .Description =
         "Writes the text string <s> to the file <fname>. If the file existed before the "
         "original contents is deleted. If the file didn't exist, it is created. This function "
         "always returns 1.",
     .Example = "a = 10, b = 42,\nfilewrite('test.txt';string(a)+chr(9)+string(b)+chr(13)+chr(10))",
     .ExampleText =
         "This creates or clears the file 'test.txt' and adds a line with two numbers separated "
         "by a tab.",
     .SeeAlso = "fileappend(fname;s)"},
    {.Name = "fileexists", .Make = MakeCreator<TFileExists>, .Category = kFileIO,
     .Prototype = "fname",
     .Description =
         "This checks wheter file <fname> exists and returns 1 (=true) if it does. Otherwise 0 "
         "is returned.",
     .Example = "filewrite('text.txt';'hello'),\nif(fileexists('test.txt');'ok';'error')",
     .ExampleText = "This example commonly should return 'ok'.",
     .SeeAlso = "filewrite(fname;s)"},
    {.Name = "fileread", .Make = MakeCreator<TFileRead>, .Category = kFileIO, .Prototype = "fname",
     .Description = "The reads in the file <fname> and returns it as a text string.",
     .Example = "println( fileread('test.txt') )",
     .ExampleText = "This reads in the file 'test.txt' and prints it to the output window.",
     .SeeAlso = "filewrite(fname;s)"},
    {.Name = "execute", .Make = MakeCreator<TExecute>, .Category = kSystem,
     .Prototype = "cmd;input",
     .Description =
         "Executes <cmd> as a command. The first word of <cmd> names the program, which is "
         "searched in the folders of the search path; the other words are passed to it as its "
         "arguments, and double quotes group words that contain blanks. No command shell is "
         "involved. The string <input> is written to the program's standard input. The string "
         "can be empty if there is no input necessary. When the program terminates, the standard "
         "output of <cmd> is returned as a string. If a program with a graphical user interface "
         "is started with this command, the calculator waits until the program has terminated.",
     .Example =
         "print(execute('sort'; \n"
         "'he '+chr(10)+\n"
         "'slowly '+chr(10)+\n"
         "'goes '+chr(10)+\n"
         "'home '+chr(10) ))",
     .ExampleText =
         "This starts the sort program which sorts the given words alphabetically and then "
         "prints it to the output window. A simpler command without input is execute('sh -c "
         "\"date +%x\"';''), which gives back the current date by using the command shell sh."},
    {.Name = "gettime", .Make = MakeCreator<TCurTime>, .Category = kSystem,
     .Description = "Returns the number of milliseconds since the calculator has been started."},
    {.Name = "gettemppath", .Make = MakeCreator<TGetTempPath>, .Category = kSystem,
     .Description = "Returns the path to the temporary directory."},
    {.Name = "calcimageshift", .Make = MakeCreator<TCalcImgShift>, .Category = kImage,
     .Prototype = "data1[];w1;h1;data2[];w2;h2;shiftx;shifty",
     .Description =
         "Calculates the shift between two images by phase correlation. <data1[]> holds the "
         "first image with <w1> columns and <h1> lines, <data2[]> the second image with <w2> "
         "columns and <h2> lines, one pixel value 0x00RRGGBB per element, line after line. The "
         "largest square whose side is a power of two and that fits into both images is "
         "compared, taken from the centre of each image. The shift that moves the content of the "
         "second image onto the first is stored in <shiftx> and <shifty>. The return value is "
         "the height of the correlation peak, or 0 if no shift was found."},
    {.Name = "averageimage", .Make = MakeCreator<TAverageImage>, .Category = kImage,
     .Prototype = "data[];cols;lines;startx;starty;width;height;horizontal;result[]",
     .Description =
         "Averages a region of the image <data[]> of <cols> columns and <lines> lines. The "
         "region starts at column <startx> and line <starty> and is <width> pixels wide and "
         "<height> pixels high; if all four are 0, the whole image is used. If <horizontal> is "
         "non-zero, <result[]> receives the mean of each line of the region, otherwise the mean "
         "of each column. The return value is 1 if averages were calculated and 0 otherwise."},
    {.Name = "calcperiod", .Make = MakeCreator<TCalcPeriod>, .Category = kImage,
     .Prototype = "data[];level;direction",
     .Description =
         "Calculates the period of the waveform in <data[]>. The threshold lies at <level> "
         "between the minimum (0) and the maximum (1) of the data, 0.5 being half way. "
         "<direction> 0 measures the mean distance between the rising crossings of the "
         "threshold, 1 between the falling crossings; at least three crossings are needed. "
         "<direction> 2 measures the mean width of the pulses above the threshold, 3 of the "
         "pulses below it. The return value is the period or width in elements, or 0 if none was "
         "found."},
    {.Name = "loadimage", .Make = MakeCreator<TLoadImage>, .Category = kImage,
     .Prototype = "img;data[];cx;cy",
     .Description =
         "Loads the image file <img> into the array <data[]>, one pixel value 0x00RRGGBB per "
         "element, line after line from the top. The number of columns is stored in <cx> and the "
         "number of lines in <cy>."},
    {.Name = "findsubimage", .Make = MakeCreator<TFindSubImage>, .Category = kImage,
     .Prototype = "imgdata[];w1;h1;subimagedata[];w2;h2;posx;posy",
     .Description =
         "Searches the image <subimagedata[]> of <w2> columns and <h2> lines in the larger image "
         "<imgdata[]> of <w1> columns and <h1> lines by phase correlation. The position of the "
         "centre of the best match in the larger image is stored in <posx> and <posy>. The "
         "return value is the height of the correlation peak, or 0 if no match was found."},
    {.Name = "viewimage", .Make = MakeCreator<TViewImage>, .Category = kImage,
     .Prototype = "data[];columns;lines;num",
     .Description =
         "Shows the image <data[]> of <columns> columns and <lines> lines in the tab <num> of "
         "the image viewer window; the first tab is 0 and the last one 255. Each element holds "
         "one pixel value 0x00RRGGBB, line after line from the top. The return value is -1 if "
         "the image was shown and 0 otherwise, for example if the length of <data[]> is not "
         "<columns> * <lines>.",
     .SeeAlso = "loadimage(img;data[];cx;cy)"},
    {.Name = "filterimage", .Make = MakeCreator<TFilterImage>, .Category = kImage,
     .Prototype = "data[];columns;lines;filter;normalize",
     .Description =
         "Filters the grey image <data[]> of <columns> columns and <lines> lines in place; only "
         "the lowest byte of each pixel is used, and the result is grey. If <filter> is "
         "non-zero, every pixel becomes the mean of three neighbouring pixels along its line and "
         "then along its column. If <normalize> is non-zero, the grey levels are shifted so that "
         "the darkest becomes 0 and multiplied by the largest whole factor that keeps the "
         "brightest at 255 or below. The return value is -1 if the image was filtered and 0 "
         "otherwise.",
     .SeeAlso = "viewimage(data[];columns;lines;num)"},
    {.Name = "shrinkimage", .Make = MakeCreator<TShrinkImage>, .Category = kImage,
     .Prototype = "dest[];wnew;hnew;data[];w;h;fact",
     .Description =
         "Shrinks the image <data[]> of <w> columns and <h> lines by the whole factor <fact> (2 "
         "or more): each block of <fact> x <fact> pixels becomes one pixel of the mean colour of "
         "the block. The result is stored in <dest[]>, which may be the same array as <data[]>, "
         "and its size in <wnew> and <hnew>. The return value is 1 on success and 0 otherwise."},
};
// clang-format on

}  // namespace

// Brings the built-ins to life in two stages: records are made from the rows first, then published
// by name. It is meant to be paired with FreeBaseFunctions; before registering again, call that
// first, because this function starts a fresh table and does not delete records from an earlier
// round. Built-ins belonging to other modules may already be in the map: entries under other names
// are left as they are, and those under the same name are replaced.
void RegisterBaseFunctions() {
  // Taken before the records are built, so the time spent on building them counts as elapsed time.
  // Each registration sets a new origin: with a start of 1000 and a present tick of 3500 the
  // difference is 2500, and registering again at 3500 brings it back to 0.
  BuiltinStartTick = platform::GetTickCount();
  // Removes the pointers but runs no delete on what they point to. After FreeBaseFunctions the
  // table is already empty and this changes nothing.
  BaseFunctionTable.clear();
  // The link between the constant rows and the live records. A new built-in needs its class
  // declared in one of the headers included above, because MakeCreator is instantiated with that
  // class, and a row in kBaseRows; no call has to be added here. Names in the rows should stay
  // unique: the map holds one record per name, so of two rows with the same name, the one whose
  // record comes later in the table would hide the other.
  MakeCreators(kBaseRows, BaseFunctionTable);
  // Has to follow the line above, since AddBaseFunctions takes its records from BaseFunctionTable:
  // run earlier, it would loop over an empty table and leave the parser without these functions.
  // Going through the same function as other maps do keeps the rule for name clashes identical
  // everywhere.
  AddBaseFunctions(TParserBase::Builtins());
}

// Undoes the registration for the parser's own map and then ends the life of the records. Other
// maps filled through AddBaseFunctions are unknown here and keep their pointers, so their users
// must drop them or stop looking up functions before this call. Anything else that still refers to
// a record has to be gone as well. A second call finds an empty table and does nothing. The start
// tick is left as it is.
void FreeBaseFunctions() {
  // The reference matters: bound to a copy, the erasures below would leave the real map with
  // pointers to deleted records. The map is fetched once, as every record is looked up in the same
  // one.
  TCreatorMap& builtins = TParserBase::Builtins();
  // Walks the table, not the map, for two reasons. Erasing from the map cannot disturb this loop,
  // and records that are no longer in the map, because another one took their name, are still
  // reached and deleted. The vector itself keeps its size until the loop is over; meanwhile the
  // elements already passed hold pointers to deleted records and must not be followed.
  for (TFunctionCreatorBase* record : BaseFunctionTable) {
    // Looks up by name because the map is keyed that way, but the name alone does not prove that
    // the entry is this record; the comparison below settles that. The lookup reads record->Name
    // and so has to come before the delete.
    auto entry = builtins.find(record->Name);
    // Erases the entry only if it still points to this very record. Suppose another module has
    // since put its own record under sin: the pointers differ, the foreign entry stays, and just
    // the table's record is deleted. The same test copes with two table records of one name: the
    // first does not match the entry and leaves it alone, the second matches and removes it. The
    // check against end() must come first, since end() may not be dereferenced; a name that is
    // absent is simply skipped.
    if (entry != builtins.end() && entry->second == record) builtins.erase(entry);
    // Runs for each record whether or not its entry was erased, since ownership lies with the
    // table and not with the map. Coming after the erase, it leaves no moment at which this map
    // holds a pointer to a deleted record. The delete goes through the base class pointer, so
    // record classes derived from TFunctionCreatorBase depend on that base having a virtual
    // destructor.
    delete record;
  }
  // Emptied rather than left pointing at freed records.
  BaseFunctionTable.clear();
}

// Lends the records to any map: it copies pointers, so several maps share one record and a change
// made to it shows in all of them. The map must not delete what it receives. Calling this twice
// with the same map gives the same result as calling it once, and an empty table leaves the map
// unchanged. Entries whose names do not occur in the table stay, which lets a caller combine the
// base functions with its own.
void AddBaseFunctions(TCreatorMap& creators) {
  // Goes in table order, which decides the outcome if a name occurs twice: the later record
  // overwrites the earlier one in the map, though both stay in the table and are deleted from
  // there.
  for (TFunctionCreatorBase* record : BaseFunctionTable) {
    // One lookup serves both cases. For a new name the pair is inserted and inserted is true; for
    // a known name try_emplace changes nothing and returns the position of the existing entry. The
    // binding copies the returned pair, but entry is an iterator, so writing through it still
    // reaches the element in the map.
    auto [entry, inserted] = creators.try_emplace(record->Name, record);
    // Makes the base function win over whatever held the name before, because try_emplace alone
    // would have kept the old pointer. The replaced record is not deleted, as it belongs to
    // whoever put it there; that owner must keep its own pointer to it, since the map no longer
    // leads to it. A caller who wants its own function to take precedence over a base one of the
    // same name therefore has to add it after this call.
    if (!inserted) entry->second = record;
  }
}

}  // namespace TolvoParser
