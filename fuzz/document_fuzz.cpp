// Reads fuzzed bytes as a .kxm document and writes the pages back: pages the writer's guards
// accept must come back from the written file unchanged, and the line-end conversions must undo
// each other.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Document.h"

using kxm::TDocumentPage;

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The pages the main window makes of a decoded file: a file without markers is the first
// calculator page of a new document.
std::vector<TDocumentPage> WindowPages(const kxm::TDecodedDocument& doc) {
  if (doc.Paged) return doc.Pages;
  return {{std::string(kxm::kGlobalCaption), ""},
          {std::string(kxm::kFirstPageCaption), doc.Pages.at(0).Text}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kxm::TDecodedDocument doc = kxm::DecodeDocument(bytes);
  if (doc.Pages.empty()) Fail("no page");
  if (!doc.Paged && doc.Pages.size() != 1) Fail("unpaged file gives more than one page");

  const std::vector<TDocumentPage> pages = WindowPages(doc);
  bool storable = true;
  for (const TDocumentPage& page : pages) {
    if (page.Text.find('\r') != std::string::npos) Fail("a page text holds a carriage return");
    storable = storable && kxm::IsStorableCaption(page.Caption) && kxm::IsStorableText(page.Text);
  }
  if (storable && WindowPages(kxm::DecodeDocument(kxm::EncodeDocument(pages))) != pages) {
    Fail("pages the guards accept do not come back");
  }

  const std::string lf = kxm::ToLf(bytes);
  if (kxm::ToLf(kxm::ToCrLf(lf)) != lf) Fail("CR LF does not come back as LF");
  return 0;
}
