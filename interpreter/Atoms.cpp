/*
 * Supplies the default behaviour of program tree nodes: writing code, holding comments and
 * building the structure tree. Each node owns its two comment lists, and a null pointer stands for
 * no comments. Code text has to be complete before WriteComments wraps the comments around it.
 */
#include "interpreter/Atoms.h"

#include "platform/System.h"

namespace TolvoParser {

void TParserAtom::WriteCode(std::string& text, int indent, int contextPriority) {
  CodeText(text, indent, contextPriority);
}

void TParserAtom::CodeText(std::string&, int, int) {}

TAtomHierarchy* TParserAtom::BuildHierarchy() { return new TAtomHierarchy(this); }

TParserAtom::~TParserAtom() {
  delete CommentsBefore;
  delete CommentsAfter;
}

// An empty source leaves the target as it is, so no empty list is made and HasComments stays a
// plain null test. Otherwise the texts are moved out and the source is emptied.
static void TakeComments(std::list<std::string>& from, std::vector<std::string>*& to) {
  if (from.empty()) return;
  auto* list = new std::vector<std::string>();
  list->reserve(from.size());
  for (auto& text : from) list->push_back(std::move(text));
  from.clear();
  delete to;
  to = list;
}

void TParserAtom::AttachComments(std::list<std::string>& before, std::list<std::string>& after) {
  // Comments attached twice mean the parser met a node twice; worth a beep, not a failure.
  if (HasComments()) platform::Beep();
  TakeComments(before, CommentsBefore);
  TakeComments(after, CommentsAfter);
}

void TParserAtom::WriteComments(std::string& text, int indent) const {
  if (CommentsBefore != nullptr) {
    std::string prefix;
    const std::string pad = IndentText(indent);
    for (const auto& c : *CommentsBefore) {
      prefix += "/*";
      prefix += c;
      prefix += "*/\n";
      prefix += pad;
    }
    text.insert(0, prefix);
  }
  if (CommentsAfter != nullptr) {
    text += '\n';
    text += IndentText(indent);
    for (const auto& c : *CommentsAfter) {
      text += "/*";
      text += c;
      text += "*/";
    }
  }
}

// Makes deep copies, since both nodes delete their lists; a side without comments leaves the
// target's alone.
void TParserAtom::CopyComments(TParserAtom* target) const {
  if (CommentsBefore != nullptr) {
    delete target->CommentsBefore;
    target->CommentsBefore = new std::vector<std::string>(*CommentsBefore);
  }
  if (CommentsAfter != nullptr) {
    delete target->CommentsAfter;
    target->CommentsAfter = new std::vector<std::string>(*CommentsAfter);
  }
}

TAtomHierarchy::~TAtomHierarchy() {
  for (auto* child : Children) delete child;
}

std::string IndentText(int level) { return level > 0 ? std::string(level * 4, ' ') : std::string(); }

}  // namespace TolvoParser
