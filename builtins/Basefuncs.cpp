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
constexpr const char* kFileIO = CategoryFileIO;
constexpr const char* kSystem = CategorySystem;
constexpr const char* kImage = CategoryImage;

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
    {"lfit", Make<TLFit>, kMath, "xdata[];ydata[];order;p[]", "aana", "Fits a polynomial to the data points given by <xdata[]> and <ydata[]> by linear least squares. <order> is the number of coefficients, so an order of 3 fits a polynomial of the second degree. The coefficients are returned in <p[]>, the constant term first: y = p[0] + p[1]*x + p[2]*x^2 + ... If <xdata[]> is not an array (for example 0), the indices 0, 1, 2, ... of <ydata[]> are used as x values. The return value is 1 if the fit succeeded and 0 otherwise.", "for(i=0;i<10;i+=1;\n y[i] = 2 + 3*i + i^2\n),\nlfit(0;y[];3;p[])", "This fits a polynomial of the second degree to ten points. Afterwards p[] holds the coefficients 2, 3 and 1.", "fit(xdata[];ydata[];p[];x;func;minvals[];maxvals[];chisq)"},
    {"fit", Make<TFit>, kMath, "xdata[];ydata[];p[];x;func;minvals[];maxvals[];chisq", "aaavnnnn", "Fits the expression <func> to the data points given by <xdata[]> and <ydata[]> by adjusting the parameters in <p[]> with the Levenberg-Marquardt method. <func> uses the variable <x> and the elements of <p[]>: for each data point <x> is set to its x value and <func> is evaluated. <p[]> holds the start values and receives the fitted parameters. If <minvals[]> and <maxvals[]> are arrays of the same length as <p[]>, each parameter is kept between its minimum and maximum; otherwise (for example 0) the parameters are not bounded. The sum of the squared deviations is stored in the variable <chisq>. The return value is -1 if the fit succeeded and 0 otherwise.", "for(i=0;i<500;i+=1;\n xd[i] = i/50 - 5,\n yd[i] = 2*xd[i]^2 - 3 + random() - 0.5\n),\np[0] = 1, p[1] = -1,\nfit(xd[];yd[];p[];x;p[0]*x^2 + p[1];0;0;chi)", "This creates 500 points of a noisy parabola and fits the function p[0]*x^2 + p[1] to them, starting from p[0] = 1 and p[1] = -1. Afterwards p[0] is close to 2, p[1] is close to -3 and chi holds the sum of the squared deviations.", nullptr},
    {"fft", Make<TFFT>, kMath, "xdata[];ydata[];apo;resincr;pad;normout[];realout[];imgout[];scaleout[]", "nannnnnnn", "Calculates the fast Fourier transform of the real data in <ydata[]>. The data are extended to a power of two points by padding with the value chosen by <pad>: 0 the mean value, 1 the first value, 2 the last value. <apo> chooses the apodisation: 0 none, 1 the pad value is subtracted, 2 a parabolic window, 3 a sine square window. Each step of <resincr> (0 to 10) doubles the number of points and so the frequency resolution. The amplitudes are returned in <normout[]>, the real and imaginary parts in <realout[]> and <imgout[]>, each with half as many values as the transform has points. If <xdata[]> holds the sampling times of the data (as many values as <ydata[]>), <scaleout[]> receives the frequency of each value. An output array that is not needed can be given as 0. The return value is the number of points of the transform.", "for(i=0;i<256;i+=1;\n t[i] = i/1000,\n y[i] = sin(2*pi()*50*t[i])\n),\nfft(t[];y[];3;0;0;amp[];re[];im[];freq[]),\nplotxy(0;0;freq[];amp[])", "This samples a sine wave of 50 Hz at 1 kHz, transforms it with a sine square window and plots its spectrum.", "invfft(real[];img[];out[])"},
    {"invfft", Make<TInvFFT>, kMath, "real[];img[];out[]", "aaa", "Calculates the inverse fast Fourier transform of the half spectrum given by its real parts <real[]> and imaginary parts <img[]>, as fft() returns them. The number of values used is the smaller length of the two arrays; it must be a power of two. The real data, twice as many values, are returned in <out[]>. The return value is the number of values in <out[]>.", "for(i=0;i<64;i+=1; y[i] = sin(i/5)),\nfft(0;y[];0;0;0;0;re[];im[];0),\ninvfft(re[];im[];back[])", "This transforms 64 values and back again: afterwards back[] holds the values of y[].", "fft(xdata[];ydata[];apo;resincr;pad;normout[];realout[];imgout[];scaleout[])"},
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
    {"append", Make<TAppend>, kArray, "a[];b[] or a[];b", "an", "This appends array <b[]> or a value b at the end of the array <a[]> and returns the new length of array <a[]>.", "for(i=0;i<2;i+=1;\n a[i]=i, b[i]=2*i),\nappend(a[];b[])", "After this the array <a[]> has the values 0,1,0,2.", "arraycopy(target[],src[],start,count)"},
    {"arraycopy", Make<TArrayCopy>, kArray, "target[];src[];start;count", "aann", "This copies <count> elements from <src[]>  into <target[]>, starting at element number <start>.The return value is the number of copied elements.", nullptr, nullptr, "append(arr1[];arr2[])"},
    {"scroll", Make<TScroll>, kArray, "arr[];value;length", "ann", "This appends <value> at the end of the array <arr[]>. If <arr> has then more than <length> elements, elements are removed at the front so that it after the operation has <length> elements. This results in a scrolling effect, where <arr[]> stays constant in length but elements are moved from the end to the front.", nullptr, nullptr, nullptr},
    {"sleep", Make<TSleep>, kProgram, nullptr, nullptr, "Holds execution <a> milliseconds.", nullptr, nullptr, nullptr},
    {"str", Make<TStr>, kString, "a;minlen;digits", nullptr, "Converts <a> into a string. The minimum character lenght of the result is given by <minlen> and the maximum number of digits is given by <digits>. If the resulting number has less characters than <minlen> an appropriate number of spaces is inserted at the beginning. If <a> has more digits than specified by <digits> it is converted into an exponential format.", "str(10000.6;6;4)", "This returns '1e+04'.", "strzero(a;minlen;decimals)"},
    {"strzero", Make<TStrZero>, kString, "a;minlen;decimals", nullptr, "Converts <a> into a string. The minimum character lenght of the result is given by <minlen> and the number of decimals is given by <digits>. If the resulting number has less characters than <minlen> an appropriate number of zeroes is inserted at the beginning.", "strzero(10.6;8;4)", "This returns '010.6000'.", "str(a;minlen;digits),strblank(a;minlen;decimals)"},
    {"strblank", Make<TStrBlank>, kString, "a;minlen;decimals", nullptr, "Converts <a> into a string. The minimum character lenght of the result is given by <minlen> and the number of decimals is given by <digits>. If the resulting number has less characters than <minlen> an appropriate number of blanks is inserted at the beginning.", "strzero(10.6;8;4)", "This returns ' 10.6000'.", "str(a;minlen;digits),strzero(a;minlen;decimals)"},
    {"substr", Make<TSubStr>, kString, "s;idx;len", nullptr, "Returns the substring of <s> starting at position <idx> having the length <len>. The first position in <s> is 0", "substr('hugo';1;2)", "This returns 'ug'.", nullptr},
    {"concat", Make<TConcat>, kString, "s1;s2", nullptr, "Returns a string created by appending <s2> to <s1>. This is similar to the operation <s1+s2>, if both variables <s1> and <s2> are strings. If <s1> or <s2> is a number it is automatically converted into a string before the concatenation.", "println(concat('hey ';'you'))", "This writes 'hey you' to the output window.", nullptr},
    {"findstr", Make<TFindStr>, kString, "s;subs", nullptr, "Finds the substring <subs> in <s> and returns the starting position of <subs> in <s>. The first position is 0. If the string is not found -1 is returned.", "findstr('hugo';'ug')", "This returns 1.", nullptr},
    {"replace", Make<TReplace>, kString, "v;substr;replace", "vnn", "Finds the substring <substr> in the variable <v> and replaces all occurrences with the string <replace>. The return value is the number of occurrences found.", "v='hello you',\rreplace(v;'you';'otto'),\rprintln(v)", "This prints 'hello otto'.", nullptr},
    {"asc", Make<TAsc>, kString, "s", nullptr, "Returns the ASCII value of the first character of <s>.", "asc('x')", "The result is the ASCII code of 'x' which is 120.", "chr(a)"},
    {"chr", Make<TChr>, kString, "a", nullptr, "Returns a string consisting of a single character that has the ASCII code <a>.", "commwrite(0;'test'+chr(13))", "This writes a string 'test' terminated by a carriage return to the first serial port.", "asc(s)"},
    {"strcmp", Make<TStrCmp>, kString, "s1;s2", nullptr, "Compares the strings <s1> and <s2>. If <s1> comes after <s2> a positive value is returned. If <s2> comes after <s1> a negative value is returned. When both strings are identical 0 is returned. This function distinguishes between upper case and lower case letters.", "strcmp('alpha';'egon')", "This returns a value below 0.", "stricmp(s1;s2)"},
    {"stricmp", Make<TStrICmp>, kString, "s1;s2", nullptr, "Compares the strings <s1> and <s2>. If <s1> comes after <s2> a positive value is returned. If <s2> comes after <s1> a negative value is returned. When both strings are identical 0 is returned. This function does not distinguish between upper case and lower case letters.", "stricmp('Alpha';'alpha')", "This returns 0.", "strcmp(s1;s2)"},
    {"match", Make<TMatch>, kString, "s;pat", nullptr, "This returns the part of the string <s> that matches the pattern <pat>. If the pattern is not found an empty string is returned. <pat> is a so-called regular expression. This function supports the following meta-characters:\n^:  matches the beginning of the string\n$:  matches the end of the string\n.:  matches any character\n[]: character class, e.g. [0-9]\n*:  matches previous character 0 or more times\n+:  matches previous character 1 or more times\n?:  matches previous character 0 or one time\n\nThe following escape sequences are supported:\n\\b:   matches a backspace\n\\f:   matches a form feed\n\\n:   matches a newline\n\\r:   matches a carriage return\n\\s:   matches a space\n\\t:   matches a tab\n\\e:   matches the ASCII escape character\n\\DDD  matches a character given by its 1-3 ocal ASCII code\n\\xDDD matches a character given by its 1-3 hex digits\nAll other characters are directly matched to the string.", "match('The length is 120 km and more';'[0-9]+\\s*km')", "This returns '120 km'.", nullptr},
    {"readmatrix", Make<TMatrixReader>, kFileIO, "arr[];fname", "an", "Reads the ASCII file specified by <fname> into the array <arr[]>. The file should contain numbers organized in multiple columns, like a file written by the function writematrix(). The first column of the file is filled into the first elements of <arr[]>, then follows the second column and so on. The return value of readmatrix() is the number of lines read. The number of columns in <arr[]> can be calculated by dividing the length of <arr[]> by the number of lines read.", "linecount = readmatrix(outArr[];'test.txt'),\narraycopy(scala[];outArr[];0;linecount),\narraycopy(data[];outArr[];linecount;linecount),\nplotxy(0;0;scala[];data[])", "This reads the file 'test.txt', generates a scala and a data array and plots the result.", "writematrix(file;data[];cols)"},
    {"writematrix", Make<TMatrixWriter>, kFileIO, "file;data[];cols", "nan", "This writes the data array <data[]> into to file <file>, splitting the array <data[]> in <cols> columns. The columns in <file> are organized so that the first elements in <data[]> are written in the first column then follows the second column and so on.", "for(i=0;i<100;i+=1;\n xdata[i] = i, ydata[i] = sin(i * 2*pi() / 100)\n),\nplotxy(0;0;xdata[];ydata[]),\nappend(xdata[];ydata[]),\nwritematrix('test.txt';xdata[];2)", "This creates two arrays <xdata[]> and <ydata[]> which are plotted on the screen and then written into the file 'test.txt'.", "readmatrix(arr[];fname)"},
    {"fileappend", Make<TFileAppend>, kFileIO, "fname;s", nullptr, "Appends the text string <s> to the file <fname>. If the file doesn't exist, it is created. This function always returns 1.", "a = 10, b = 42,\nfileappend('test.txt';string(a)+chr(9)+string(b)+chr(13)+chr(10))", "This adds a line with two numbers separated by a tab to the file 'test.txt'.", "filewrite(fname;s)"},
    {"filewrite", Make<TFileWrite>, kFileIO, "fname;s", nullptr, "Writes the text string <s> to the file <fname>. If the file existed before the original contents is deleted. If the file didn't exist, it is created. This function always returns 1.", "a = 10, b = 42,\nfilewrite('test.txt';string(a)+chr(9)+string(b)+chr(13)+chr(10))", "This creates or clears the file 'test.txt' and adds a line with two numbers separated by a tab.", "fileappend(fname;s)"},
    {"fileexists", Make<TFileExists>, kFileIO, "fname", nullptr, "This checks wheter file <fname> exists and returns 1 (=true) if it does. Otherwise 0 is returned.", "filewrite('text.txt';'hello'),\nif(fileexists('test.txt');'ok';'error')", "This example commonly should return 'ok'.", "filewrite(fname;s)"},
    {"fileread", Make<TFileRead>, kFileIO, "fname", nullptr, "The reads in the file <fname> and returns it as a text string.", "println( fileread('test.txt') )", "This reads in the file 'test.txt' and prints it to the output window.", "filewrite(fname;s)"},
    {"execute", Make<TExecute>, kSystem, "cmd;input", nullptr, "Executes <cmd> as a command. The first word of <cmd> names the program, which is searched in the folders of the search path; the other words are passed to it as its arguments, and double quotes group words that contain blanks. No command shell is involved. The string <input> is written to the program's standard input. The string can be empty if there is no input necessary. When the program terminates, the standard output of <cmd> is returned as a string. If a program with a graphical user interface is started with this command, the calculator waits until the program has terminated.", "print(execute('sort'; \n'he '+chr(10)+\n'slowly '+chr(10)+\n'goes '+chr(10)+\n'home '+chr(10) ))", "This starts the sort program which sorts the given words alphabetically and then prints it to the output window. A simpler command without input is execute('sh -c \"date +%x\"';''), which gives back the current date by using the command shell sh.", nullptr},
    {"gettime", Make<TCurTime>, kSystem, nullptr, nullptr, "Returns the number of milliseconds since the calculator has been started.", nullptr, nullptr, nullptr},
    {"gettemppath", Make<TGetTempPath>, kSystem, nullptr, nullptr, "Returns the path to the temporary directory.", nullptr, nullptr, nullptr},
    {"calcimageshift", Make<TCalcImgShift>, kImage, "data1[];w1;h1;data2[];w2;h2;shiftx;shifty", nullptr, "Calculates the shift between two images by phase correlation. <data1[]> holds the first image with <w1> columns and <h1> lines, <data2[]> the second image with <w2> columns and <h2> lines, one pixel value 0x00RRGGBB per element, line after line. The largest square whose side is a power of two and that fits into both images is compared, taken from the centre of each image. The shift that moves the content of the second image onto the first is stored in <shiftx> and <shifty>. The return value is the height of the correlation peak, or 0 if no shift was found.", nullptr, nullptr, nullptr},
    {"averageimage", Make<TAverageImage>, kImage, "data[];cols;lines;startx;starty;width;height;horizontal;result[]", nullptr, "Averages a region of the image <data[]> of <cols> columns and <lines> lines. The region starts at column <startx> and line <starty> and is <width> pixels wide and <height> pixels high; if all four are 0, the whole image is used. If <horizontal> is non-zero, <result[]> receives the mean of each line of the region, otherwise the mean of each column. The return value is 1 if averages were calculated and 0 otherwise.", nullptr, nullptr, nullptr},
    {"calcperiod", Make<TCalcPeriod>, kImage, "data[];level;direction", nullptr, "Calculates the period of the waveform in <data[]>. The threshold lies at <level> between the minimum (0) and the maximum (1) of the data, 0.5 being half way. <direction> 0 measures the mean distance between the rising crossings of the threshold, 1 between the falling crossings; at least three crossings are needed. <direction> 2 measures the mean width of the pulses above the threshold, 3 of the pulses below it. The return value is the period or width in elements, or 0 if none was found.", nullptr, nullptr, nullptr},
    {"loadimage", Make<TLoadImage>, kImage, "img;data[];cx;cy", nullptr, "Loads the image file <img> into the array <data[]>, one pixel value 0x00RRGGBB per element, line after line from the top. The number of columns is stored in <cx> and the number of lines in <cy>.", nullptr, nullptr, nullptr},
    {"findsubimage", Make<TFindSubImage>, kImage, "imgdata[];w1;h1;subimagedata[];w2;h2;posx;posy", nullptr, "Searches the image <subimagedata[]> of <w2> columns and <h2> lines in the larger image <imgdata[]> of <w1> columns and <h1> lines by phase correlation. The position of the centre of the best match in the larger image is stored in <posx> and <posy>. The return value is the height of the correlation peak, or 0 if no match was found.", nullptr, nullptr, nullptr},
    {"viewimage", Make<TViewImage>, kImage, "data[];columns;lines;num", nullptr, "Shows the image <data[]> of <columns> columns and <lines> lines in the tab <num> of the image viewer window; the first tab is 0 and the last one 255. Each element holds one pixel value 0x00RRGGBB, line after line from the top. The return value is -1 if the image was shown and 0 otherwise, for example if the length of <data[]> is not <columns> * <lines>.", nullptr, nullptr, "loadimage(img;data[];cx;cy)"},
    {"filterimage", Make<TFilterImage>, kImage, "data[];columns;lines;filter;normalize", nullptr, "Filters the grey image <data[]> of <columns> columns and <lines> lines in place; only the lowest byte of each pixel is used, and the result is grey. If <filter> is non-zero, every pixel becomes the mean of three neighbouring pixels along its line and then along its column. If <normalize> is non-zero, the grey levels are shifted so that the darkest becomes 0 and multiplied by the largest whole factor that keeps the brightest at 255 or below. The return value is -1 if the image was filtered and 0 otherwise.", nullptr, nullptr, "viewimage(data[];columns;lines;num)"},
    {"shrinkimage", Make<TShrinkImage>, kImage, "dest[];wnew;hnew;data[];w;h;fact", nullptr, "Shrinks the image <data[]> of <w> columns and <h> lines by the whole factor <fact> (2 or more): each block of <fact> x <fact> pixels becomes one pixel of the mean colour of the block. The result is stored in <dest[]>, which may be the same array as <data[]>, and its size in <wnew> and <hnew>. The return value is 1 on success and 0 otherwise.", nullptr, nullptr, nullptr},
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
