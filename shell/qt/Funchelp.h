// The function help below the pages, without its window: the list of built-ins, the history of
// the last picks, the look-up by name and the help text of an entry.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/Functions.h"

// The text shown for "[General Info]".
extern const char kHelpWelcomeText[];

// What the help shows for one entry and what its copy buttons copy.
struct THelpPage {
  // Escaped HTML (Windows-1252 bytes) for a built-in; the plain welcome text for entry 0.
  std::string Text;
  bool IsHtml = false;
  // What "Copy example" copies, with '\n' line ends; empty when the entry has no example.
  std::string Example;
  bool CanCopyFunction = false;
  bool CanCopyExample = false;
};

class TFunctionHelp {
 public:
  // The picks kept for "Back", the current one included.
  static constexpr size_t kHistoryLength = 15;

  TFunctionHelp() = default;
  TFunctionHelp(const TFunctionHelp&) = delete;
  TFunctionHelp& operator=(const TFunctionHelp&) = delete;

  // Entry 0 "[General Info]", then every built-in of the map in the map's order as its name and
  // parameter list. The creators must outlive the list. Selects entry 0; the history is {0}.
  void Fill(const TolvoParser::TCreatorMap& creators);

  const std::vector<std::string>& Entries() const { return entries_; }
  int Selected() const { return selected_; }
  // Newest first.
  const std::deque<int>& History() const { return history_; }
  bool BackEnabled() const { return backEnabled_; }

  // The user picked an entry: it becomes the newest of the history.
  void Pick(int index);
  // Back to the previous pick; false (nothing done) when there is none.
  bool Back();
  // The first entry after 0 whose text begins with name (case-sensitive; "" matches entry 1), or
  // -1. An entry of "print" comes before one of "println", so "print" finds print itself.
  int Find(std::string_view name) const;
  // Picks the entry Find gives unless it is the selected one; false when none matched.
  bool ShowHelpFor(std::string_view name);

  // The help of an entry (the selected one by default).
  THelpPage Page(int index) const;
  THelpPage Page() const { return Page(selected_); }

 private:
  std::vector<std::string> entries_;
  std::vector<const TolvoParser::TFunctionCreatorBase*> creators_;  // null for entry 0
  std::deque<int> history_{0};
  int selected_ = 0;
  bool backEnabled_ = false;
};

// Text as HTML that shows it literally: markup characters escaped, every line feed, CR LF or lone
// CR a line break.
std::string EscapeHelpHtml(std::string_view text);
// The text with '\n' line ends in place of CR LF and lone CRs.
std::string UnixLineEnds(std::string_view text);
