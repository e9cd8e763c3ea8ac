#include "shell/Document.h"

namespace kxm {

std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string ToLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsStorableCaption(std::string_view caption) {
  return caption.find(kCaptionEnd) == std::string_view::npos &&
         caption.find_first_of("\r\n") == std::string_view::npos;
}

bool IsStorableText(std::string_view text) {
  return text.find(kPanelMarker) == std::string_view::npos;
}

std::string EncodeDocument(const std::vector<TDocumentPage>& pages) {
  // The single-page form stores no caption: only one that the reader gives back anyway is left
  // out.
  if (pages.size() == 2 && pages[0].Text.empty() && pages[0].Caption == kGlobalCaption &&
      pages[1].Caption == kFirstPageCaption) {
    return ToCrLf(pages[1].Text);
  }
  std::string out;
  for (const TDocumentPage& page : pages) {
    out += kPanelMarker;
    out += page.Caption;
    out += kCaptionEnd;
    out += '\n';
    out += ToCrLf(page.Text);
  }
  return out;
}

TDecodedDocument DecodeDocument(std::string_view bytes) {
  TDecodedDocument doc;
  size_t marker = bytes.find(kPanelMarker);
  if (marker == std::string_view::npos) {
    doc.Pages.push_back({"", ToLf(bytes)});
    return doc;
  }
  doc.Paged = true;
  std::string_view rest = bytes.substr(marker + kPanelMarker.size());
  for (;;) {
    TDocumentPage page;
    size_t end = rest.find(kCaptionEnd);
    if (end == std::string_view::npos) {
      // No closing mark: the caption stays empty and as many characters go as the mark and its
      // line end would have taken.
      rest.remove_prefix(std::min(rest.size(), kCaptionEnd.size()));
    } else {
      page.Caption = std::string(rest.substr(0, end));
      rest.remove_prefix(end + kCaptionEnd.size());
      // The marker's line end; a CR LF written by another editor counts as one.
      if (rest.starts_with("\r\n")) {
        rest.remove_prefix(2);
      } else if (!rest.empty()) {
        rest.remove_prefix(1);
      }
    }
    size_t next = rest.find(kPanelMarker);
    page.Text = ToLf(rest.substr(0, next));
    doc.Pages.push_back(std::move(page));
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next + kPanelMarker.size());
  }
  return doc;
}

}  // namespace kxm
