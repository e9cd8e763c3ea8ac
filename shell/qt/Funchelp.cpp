/*
 * Keeps the list of built-ins with their help and turns a chosen entry into text or HTML. Fill
 * must run first: it builds two parallel lists, captions and creators, and every index used later
 * counts into both. Picks and steps back move the selection and the history together, and Page
 * reads the creator's texts at the moment it is asked. Both text converters rest on one line
 * splitter, so they agree on what a line break is.
 */
#include "shell/qt/Funchelp.h"

#include <cstring>

using TolvoParser::TCreatorMap;
using TolvoParser::TFunctionCreatorBase;

const char kHelpWelcomeText[] =
    "Welcome to the advanced calculator!\n"
    "Enter a matematical expression in the editor window and press the large Enter key on the "
    "numeric key pad. The result of the expression will be displayed in the result window below "
    "the editor.\n"
    "The program can do simple calculations like '(3+5)*3', calculate with variables like \n"
    "'a=5, 7*a' or act as a programming language like 'for(i=0;i<5;i+=1;println(i))' .To view a "
    "short description of a function use the selection list above. In the descriptions, function "
    "parameters are enclosed by <angle brackets> to separate it from the normal text. Use the "
    "'copy to clipboard' button to copy and paste a selected function into the editor window. Use "
    "0xnnn to enter hexadecimal numbers like 0x12ab or 0bnnn to enter binary numbers.\n"
    "\n"
    "To view the full capability of this calculator, have a look in the online function help or "
    "the user manual.\n";

namespace {

const char kGeneralInfo[] = "[General Info]";

// Calls onText for each run of characters between line breaks and onBreak for each break (LF,
// CR LF or lone CR).
template <class OnText, class OnBreak>
void SplitLines(std::string_view text, OnText onText, OnBreak onBreak) {
  // The text after the last break is reported too, even when empty, so "a\r\nb" gives "a", one
  // break, "b", and "a\n" gives "a", one break, "". The extra step over '\n' keeps CR LF from
  // counting as two breaks.
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    onText(text.substr(start, i - start));
    onBreak();
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  onText(text.substr(start));
}

}  // namespace

std::string EscapeHelpHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  SplitLines(
      text,
      [&](std::string_view run) {
        for (char c : run) {
          switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
          }
        }
      },
      [&] { out += "<br>"; });
  return out;
}

std::string UnixLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  SplitLines(text, [&](std::string_view run) { out += run; }, [&] { out += '\n'; });
  return out;
}

void TFunctionHelp::Fill(const TCreatorMap& creators) {
  // Both lists start with a line for entry 0, so that one index fits the two; its creator is null.
  entries_.assign(1, kGeneralInfo);
  creators_.assign(1, nullptr);
  for (const auto& [key, creator] : creators) {
    // The parameter list of a built-in without a prototype counts its arguments.
    if (creator->ArgNames == nullptr) creator->PrepareArgNames();
    entries_.push_back(creator->Name + creator->FormatParams());
    creators_.push_back(creator);
  }
  history_.assign(1, 0);
  selected_ = 0;
  backEnabled_ = false;
}

void TFunctionHelp::Pick(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  selected_ = index;
  // The same index may stand in the history twice in a row, since a repeated pick is not filtered
  // here.
  history_.push_front(index);
  while (history_.size() > kHistoryLength) history_.pop_back();
  backEnabled_ = true;
}

bool TFunctionHelp::Back() {
  // The front of the history is the current pick, so going back needs two entries: {5, 2, 0}
  // becomes {2, 0} with 2 selected, and {0} stays as it is.
  if (history_.size() < 2) return false;
  history_.pop_front();
  selected_ = history_.front();
  backEnabled_ = history_.size() > 1;
  return true;
}

int TFunctionHelp::Find(std::string_view name) const {
  for (size_t i = 1; i < entries_.size(); ++i) {
    if (std::string_view(entries_[i]).substr(0, name.size()) == name) return static_cast<int>(i);
  }
  return -1;
}

bool TFunctionHelp::ShowHelpFor(std::string_view name) {
  const int found = Find(name);
  if (found < 0) return false;
  // Asking again for the entry on show must not add to the history, or "Back" would seem to do
  // nothing.
  if (found != selected_) Pick(found);
  return true;
}

THelpPage TFunctionHelp::Page(int index) const {
  THelpPage page;
  // Index 0 has to stop here with the bad ones, because its creator is null and is dereferenced
  // below.
  if (index <= 0 || index >= static_cast<int>(entries_.size())) {
    page.Text = kHelpWelcomeText;
    return page;
  }
  const TFunctionCreatorBase* c = creators_[index];
  page.IsHtml = true;
  page.CanCopyFunction = true;
  std::string& html = page.Text;
  // Spaces are kept as written: the help texts line up their columns with them.
  html = "<p style=\"white-space:pre-wrap\"><b>" + EscapeHelpHtml(entries_[index]) + "</b><br>";
  if (c->Description != nullptr) html += EscapeHelpHtml(c->Description);
  html += "<br>";
  if (c->Example != nullptr && c->Example[0] != '\0') {
    // The copied example is the raw text with its line ends unified; only the displayed one is
    // escaped.
    page.Example = UnixLineEnds(c->Example);
    page.CanCopyExample = true;
    html += "<i>Example:</i><br><span style=\"font-family:'Courier New',monospace\">" +
            EscapeHelpHtml(c->Example) + "</span><br>";
    if (c->ExampleText != nullptr) html += EscapeHelpHtml(c->ExampleText);
    html += "<br>";
  }
  if (c->SeeAlso != nullptr && c->SeeAlso[0] != '\0') {
    html += "<b>See also:</b><br>" + EscapeHelpHtml(c->SeeAlso);
  }
  html += "</p>";
  return page;
}
