// The .kxm document format: pages of program text, stored as Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kxm {

// One page of a document: its tab caption and its program text (8-bit, lines ended by LF).
struct TDocumentPage {
  std::string Caption;
  std::string Text;
  bool operator==(const TDocumentPage&) const = default;
};

inline constexpr std::string_view kPanelMarker = "/*$$panel:";
inline constexpr std::string_view kCaptionEnd = "$$*/";
// The captions of a new document's two pages, which a file without markers opens with.
inline constexpr std::string_view kGlobalCaption = "Global";
inline constexpr std::string_view kFirstPageCaption = "Calculator 1";
// Documents are program texts: a larger file is not one, and is not read.
inline constexpr uint64_t kMaxDocumentBytes = uint64_t{1} << 30;

// The file's bytes. A document of exactly two pages whose first text is empty and whose
// captions are those a file without markers opens with is stored as the second page's text
// alone; otherwise every page is a marker line followed by its text. Line feeds inside the texts
// are written as CR LF.
std::string EncodeDocument(const std::vector<TDocumentPage>& pages);

// A caption that comes back from a file unchanged: no end mark, no line break.
bool IsStorableCaption(std::string_view caption);
// A text that comes back from a file as one page: no page marker.
bool IsStorableText(std::string_view text);

struct TDecodedDocument {
  // False when the bytes hold no page marker: then Pages holds one page, with an empty caption,
  // whose text belongs to the first calculator page.
  bool Paged = false;
  std::vector<TDocumentPage> Pages;
};

// Splits file bytes into pages. Text before the first marker is dropped; a marker without its
// closing "$$*/" gives an empty caption. Line ends come back as LF.
TDecodedDocument DecodeDocument(std::string_view bytes);

// LF to CR LF, and CR LF or lone CR to LF.
std::string ToCrLf(std::string_view text);
std::string ToLf(std::string_view text);

}  // namespace kxm
