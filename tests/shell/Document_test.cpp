#include "shell/Document.h"

#include <gtest/gtest.h>

namespace {

using kxm::DecodeDocument;
using kxm::EncodeDocument;
using kxm::TDocumentPage;
using Pages = std::vector<TDocumentPage>;

struct WriteCase {
  const char* name;
  Pages pages;
  std::string bytes;
};

TEST(DocumentCodec, WritesByteExactDocuments) {
  const WriteCase cases[] = {
      {"single page form", {{"Global", ""}, {"Calculator 1", "a=5,\n7*a"}}, "a=5,\r\n7*a"},
      {"empty document", {{"Global", ""}, {"Calculator 1", ""}}, ""},
      // The single-page form has no caption: a page named otherwise than the reader would name
      // it is written paged, whatever page carries the other name.
      {"renamed only page",
       {{"Global", ""}, {"Sums", "1"}},
       "/*$$panel:Global$$*/\n/*$$panel:Sums$$*/\n1"},
      {"renamed global page",
       {{"G", ""}, {"Calculator 1", "1"}},
       "/*$$panel:G$$*/\n/*$$panel:Calculator 1$$*/\n1"},
      {"global text makes it paged",
       {{"Global", "$x=1"}, {"Calculator 1", "$x"}},
       "/*$$panel:Global$$*/\n$x=1/*$$panel:Calculator 1$$*/\n$x"},
      {"three pages, empty global",
       {{"Global", ""}, {"A", "1\n"}, {"B", "2"}},
       "/*$$panel:Global$$*/\n/*$$panel:A$$*/\n1\r\n/*$$panel:B$$*/\n2"},
      {"windows-1252 bytes pass unchanged",
       {{"Gl\xF6"
         "bal",
         "'\x80\xE4'"},
        {"\xDF", "x"}},
       "/*$$panel:Gl\xF6"
       "bal$$*/\n'\x80\xE4'/*$$panel:\xDF$$*/\nx"},
  };
  for (const WriteCase& c : cases) EXPECT_EQ(EncodeDocument(c.pages), c.bytes) << c.name;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  bool paged;
  Pages pages;
};

TEST(DocumentCodec, ReadsDocuments) {
  const ReadCase cases[] = {
      {"no marker: one page", "a=5,\r\n7*a", false, {{"", "a=5,\n7*a"}}},
      {"empty file", "", false, {{"", ""}}},
      {"lone CR is a line end", "1\r2", false, {{"", "1\n2"}}},
      {"paged",
       "/*$$panel:Global$$*/\n$x=1/*$$panel:Calculator 1$$*/\n$x",
       true,
       {{"Global", "$x=1"}, {"Calculator 1", "$x"}}},
      {"text before the first marker is lost",
       "lost text/*$$panel:G$$*/\nkept",
       true,
       {{"G", "kept"}}},
      {"marker without end: empty caption, four characters lost",
       "/*$$panel:abcdefgh",
       true,
       {{"", "efgh"}}},
      {"marker line ended by CR LF",
       "/*$$panel:G$$*/\r\ng/*$$panel:P$$*/\r\np\r\n",
       true,
       {{"G", "g"}, {"P", "p\n"}}},
      {"five markers give five pages",
       "/*$$panel:1$$*/\na/*$$panel:2$$*/\nb/*$$panel:3$$*/\nc/*$$panel:4$$*/\nd/*$$panel:5$$*/\ne",
       true,
       {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}}},
      {"caption holding the end mark is cut there",
       "/*$$panel:a$$*/b$$*/\nx",
       true,
       {{"a", "$$*/\nx"}}},
      {"text holding a marker splits the page",
       "/*$$panel:P$$*/\n1/*$$panel:2$$*/\n3",
       true,
       {{"P", "1"}, {"2", "3"}}},
      {"windows-1252 bytes", "/*$$panel:\xE4$$*/\n'\x80'", true, {{"\xE4", "'\x80'"}}},
  };
  for (const ReadCase& c : cases) {
    kxm::TDecodedDocument doc = DecodeDocument(c.bytes);
    EXPECT_EQ(doc.Paged, c.paged) << c.name;
    EXPECT_EQ(doc.Pages, c.pages) << c.name;
  }
}

TEST(DocumentCodec, RoundTripKeepsPagesThatHoldNoMarkerText) {
  const Pages documents[] = {
      {{"Global", "define(f(x); x*x)"}, {"Calculator 1", "f(3)\n"}, {"Calculator 2", "\n\n1\n"}},
      {{"Global", ""}, {"Calculator 1", "for(i=0;i<5;i+=1;println(i))"}},
      {{"Global", ""}, {"x", "1"}, {"", ""}},
      {{"Global", ""}, {"Sums", "1"}},
  };
  for (const Pages& pages : documents) {
    kxm::TDecodedDocument doc = DecodeDocument(EncodeDocument(pages));
    if (!doc.Paged) {
      ASSERT_EQ(pages.size(), 2u);
      EXPECT_EQ(doc.Pages[0].Text, pages[1].Text);
    } else {
      EXPECT_EQ(doc.Pages, pages);
    }
  }
}

// The exact limits of the format, wherever a caption or text sits (the Global page, a middle
// page, the last page of a paged document): which ones come back byte for byte, and that the
// guards the main window asks before saving never let one through that does not.
TEST(DocumentCodec, GuardsLetThroughOnlyWhatComesBack) {
  const struct {
    std::string caption;
    bool comesBack;
    bool accepted;
  } captions[] = {
      {"Sums", true, true},
      {"", true, true},
      {"/*$$panel:", true, true},  // the page marker inside a caption is harmless
      {"a$$*", true, true},
      {"$", true, true},
      {"x$$", true, true},
      {"*/", true, true},
      {"a$$*/b", false, false},  // the caption ends at the first end mark
      {"$$*/", false, false},
      // Line breaks come back from this writer, but not from an editor that changes line ends.
      {"two\nlines", true, false},
      {"cr\r", true, false},
  };
  const struct {
    std::string text;
    bool comesBack;
  } texts[] = {
      {"1 + 2\n", true},
      {"", true},
      {"\n\nx\n", true},
      {"'$$*/'", true},  // the end mark inside a text is harmless
      {"$$*/\n", true},
      {"/*$$panel", true},
      {"x /*$$pan", true},
      {"a/", true},  // a text ending where the next marker begins
      {"'/*$$panel:'", false},
      {"/*$$panel:x$$*/\n", false},
  };
  for (const auto& c : captions) {
    EXPECT_EQ(kxm::IsStorableCaption(c.caption), c.accepted) << c.caption;
    for (const auto& t : texts) {
      EXPECT_EQ(kxm::IsStorableText(t.text), t.comesBack) << t.text;
      for (size_t at = 0; at < 3; ++at) {
        Pages pages = {{"Global", "$g = 1"}, {"Calculator 1", "2"}, {"Calculator 2", "3\n"}};
        pages[at] = {c.caption, t.text};
        SCOPED_TRACE(testing::Message() << "caption '" << c.caption << "', text '" << t.text
                                        << "', page " << at);
        const kxm::TDecodedDocument doc = DecodeDocument(EncodeDocument(pages));
        EXPECT_TRUE(doc.Paged);
        EXPECT_EQ(doc.Pages == pages, c.comesBack && t.comesBack);
      }
    }
  }
}

// The single-page form holds nothing but the text: any text the guard lets through comes back.
TEST(DocumentCodec, SinglePageFormKeepsEveryStorableText) {
  for (const std::string text : {"", "1", "a$$*/b", "/*$$panel", "x\n/*$$pane"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(kxm::IsStorableText(text));
    const kxm::TDecodedDocument doc =
        DecodeDocument(EncodeDocument({{"Global", ""}, {"Calculator 1", text}}));
    EXPECT_FALSE(doc.Paged);
    EXPECT_EQ(doc.Pages, (Pages{{"", text}}));
  }
}

}  // namespace
