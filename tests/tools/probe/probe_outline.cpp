// pdf_probe commands over the document outline:
//   outline FILE     per item, depth first: depth, title (UTF-8) and the
//                    1-based page of its /Dest or GoTo action (named
//                    destinations resolved), 0 when none
//   outline-edit IN OUT STEP...
//                    add=PARENT_PATH:TITLE:PAGE (a new last child opening
//                    PAGE), delete=PATH, title=PATH:TITLE; a path is 0-based
//                    indices joined by "/", "" the root; prints "saved BYTES"
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/document/vn_pd_bookmark.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"
#include "tests/tools/probe/probe_command.h"

namespace {

using probe::Utf8;

std::u16string Utf16(const std::string& AText) {
  std::u16string out;
  for (size_t i = 0; i < AText.size();) {
    const auto b = static_cast<uint8_t>(AText[i]);
    uint32_t c = b;
    size_t n = 1;
    if (b >= 0xF0) n = 4, c = b & 0x07;
    else if (b >= 0xE0) n = 3, c = b & 0x0F;
    else if (b >= 0xC0) n = 2, c = b & 0x1F;
    for (size_t k = 1; k < n && i + k < AText.size(); ++k) c = (c << 6) | (static_cast<uint8_t>(AText[i + k]) & 0x3F);
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// A title string's bytes: Windows-1252 when the text fits, else UTF-16BE
// behind FE FF.
std::string TitleBytes(const std::string& AUtf8) {
  // The text is first widened to UTF-16, so both the Windows-1252 attempt and the FE FF fallback
  // start from the same code units.
  const std::u16string wide = Utf16(AUtf8);
  const std::string ansi = vnMethods::WideToAnsi(wide);
  // A round trip back to wide that matches the input means Windows-1252 lost nothing; any
  // character it cannot hold makes the comparison fail and selects UTF-16BE.
  if (vnMethods::AnsiToWide(ansi) == wide) return ansi;
  // Each code unit is written high byte first, as UTF-16BE requires.
  std::string s = "\xFE\xFF";
  for (char16_t c : wide) {
    s += static_cast<char>(c >> 8);
    s += static_cast<char>(c & 0xFF);
  }
  return s;
}

// Returns null for both a null object and a non-dictionary, so callers can chain LookUp calls
// without checking the type themselves.
TvnPDDictionary* AsDict(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

// A name or string gives its text; null or any other type gives an empty string, which PageOfDest
// treats as no destination.
std::string NameOrString(TvnPDBaseObject* AObject) {
  if (!AObject) return {};
  if (AObject->IsName()) return static_cast<TvnPDName*>(AObject)->GetValue();
  if (AObject->IsString()) return static_cast<TvnPDString*>(AObject)->GetHexToString();
  return {};
}

// The destination named AName: the catalog's /Dests dictionary, or the
// /Dests name tree (Kids walked to a bounded depth).
TvnPDBaseObject* NamedDest(TvnPDDictionary* ARoot, const std::string& AName) {
  if (TvnPDDictionary* dests = AsDict(ARoot->LookUp("Dests")))
    if (TvnPDBaseObject* d = dests->LookUp(AName)) return d;
  TvnPDDictionary* names = AsDict(ARoot->LookUp("Names"));
  TvnPDDictionary* tree = names ? AsDict(names->LookUp("Dests")) : nullptr;
  // The name tree is walked depth first from a stack; at most 99999 nodes are taken, and Kids are
  // not followed below depth 32.
  std::vector<std::pair<TvnPDDictionary*, int>> todo;
  if (tree) todo.push_back({tree, 0});
  size_t visited = 0;
  while (!todo.empty() && ++visited < 100000) {
    auto [node, depth] = todo.back();
    todo.pop_back();
    if (TvnPDBaseObject* n = node->LookUp("Names"); n && n->IsArray()) {
      auto* a = static_cast<TvnPDArray*>(n);
      // Names holds key, value pairs, so keys sit at even indices; a trailing key without a value
      // is skipped.
      for (size_t i = 0; i + 1 < a->GetLength(); i += 2)
        if (NameOrString(a->Get(i)) == AName) return a->Get(i + 1);
    }
    if (TvnPDBaseObject* k = node->LookUp("Kids"); k && k->IsArray() && depth < 32) {
      auto* a = static_cast<TvnPDArray*>(k);
      for (size_t i = 0; i < a->GetLength(); ++i)
        if (TvnPDDictionary* kid = AsDict(a->Get(i))) todo.push_back({kid, depth + 1});
    }
  }
  return nullptr;
}

// Follows a destination for up to four hops: a name is looked up, a dictionary yields its D entry,
// and an array ends the walk; anything left unresolved gives 0.
int PageOfDest(TvnPDDocument& ADoc, TvnPDBaseObject* ADest) {
  TvnPDDictionary* root = AsDict(ADoc.GetCatalog()->BaseObject());
  for (int hop = 0; ADest && hop < 4; ++hop) {
    if (ADest->IsArray()) {
      auto* a = static_cast<TvnPDArray*>(ADest);
      if (a->GetLength() == 0) return 0;
      // The first array element is tried as a page reference; if no page matches, an integer there
      // is read as a 0-based page index, so [3 /Fit] gives page 4.
      TvnPDPage* page = ADoc.GetPageByIndRef(a->GetRefObj(0));
      if (page) return page->GetPageNum();
      TvnPDBaseObject* first = a->Get(0);
      if (first && first->IsInteger()) return static_cast<int>(static_cast<TvnPDInteger*>(first)->GetValue()) + 1;
      return 0;
    }
    if (TvnPDDictionary* d = AsDict(ADest)) {
      ADest = d->LookUp("D");
      continue;
    }
    std::string name = NameOrString(ADest);
    // An empty name, or a catalog that is not a dictionary, ends the walk with 0.
    if (name.empty() || !root) return 0;
    ADest = NamedDest(root, name);
  }
  return 0;
}

int PageOf(TvnPDDocument& ADoc, TvnPDBookmark* AItem) {
  TvnPDDictionary* d = AItem->GetDict();
  if (!d) return 0;
  // A /Dest entry wins over /A, and among actions only GoTo yields a page.
  if (TvnPDBaseObject* dest = d->LookUp("Dest")) return PageOfDest(ADoc, dest);
  TvnPDDictionary* action = AsDict(d->LookUp("A"));
  if (action && action->LookUp("S") && action->LookUp("S")->IsName("GoTo")) return PageOfDest(ADoc, action->LookUp("D"));
  return 0;
}

// Each item is printed before its children, so the output lists the outline in pre-order with
// top-level items at depth 0.
void List(TvnPDDocument& ADoc, TvnPDBookmark* AParent, int ADepth) {
  for (TvnPDBookmark* item = AParent->GetFirstChild(); item; item = item->GetNext()) {
    probe::PrintRecord({std::to_string(ADepth), probe::Field(Utf8(item->GetTitle())),
                        std::to_string(PageOf(ADoc, item))});
    List(ADoc, item, ADepth + 1);
  }
}

int Outline(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 1) throw probe::TUsageError{};
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  List(doc, doc.GetCatalog()->GetBookmarkRoot(), 0);
  return 0;
}

// An empty path returns the root itself; "1/0" means the first child of the second top-level item,
// and a missing child at any step stops the walk and throws.
TvnPDBookmark* Item(TvnPDDocument& ADoc, const std::string& APath) {
  TvnPDBookmark* item = ADoc.GetCatalog()->GetBookmarkRoot();
  size_t start = 0;
  while (item && start < APath.size()) {
    size_t slash = APath.find('/', start);
    std::string part = APath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = slash == std::string::npos ? APath.size() : slash + 1;
    item = item->GetChild(probe::IntArg(part, "outline path " + APath, 0));
  }
  if (!item) throw EInvalidPageError::InvalidRange("no outline item at " + APath);
  return item;
}

// Steps run in the given order on one loaded document, so each path refers to the tree as left by
// the steps before it; after delete=0 the former item 1 is item 0. Any step that throws leaves OUT
// unwritten.
int OutlineEdit(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() < 2) throw probe::TUsageError{};
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  for (size_t s = 2; s < AArgs.Count(); ++s) {
    const std::string& step = AArgs[s];
    const size_t eq = step.find('=');
    if (eq == std::string::npos) throw probe::TUsageError{"step without '=': " + step};
    const std::string op = step.substr(0, eq), arg = step.substr(eq + 1);
    if (op == "add") {
      // The title is everything between the first and the last colon, so it may itself contain
      // colons: "0:A:B:3" adds title "A:B" under item 0, opening page 3.
      const size_t first = arg.find(':'), last = arg.rfind(':');
      if (first == std::string::npos || first == last) throw probe::TUsageError{"add wants PARENT_PATH:TITLE:PAGE"};
      // The page is checked before the parent path is resolved, so a bad page is reported even
      // when the path is also bad.
      const int pageNo = probe::PageArg(arg.substr(last + 1));
      TvnPDPage* page = doc.GetPage(pageNo);
      if (!page) throw EInvalidPageError(pageNo);
      TvnPDBookmark* parent = Item(doc, arg.substr(0, first));
      // The new item opens its page with FitAll display.
      TvnPDDestination dest(&doc, page, TvnPageDisplayOptions::FitAll, nullptr);
      TvnPDOutlineFlag flags;
      if (!parent->AddNewChild(TitleBytes(arg.substr(first + 1, last - first - 1)), &dest, flags))
        throw EInvalidPageError::InvalidRange("cannot add below " + arg.substr(0, first));
    } else if (op == "delete") {
      TvnPDBookmark* item = Item(doc, arg);
      TvnPDBookmark* parent = item->GetParent();
      if (!parent) throw probe::TUsageError{"the root cannot be deleted"};
      // The item is removed through its parent, by its index within that parent.
      parent->DeleteChild(item->GetBookmarkIndex());
    } else if (op == "title") {
      const size_t colon = arg.find(':');
      if (colon == std::string::npos) throw probe::TUsageError{"title wants PATH:TITLE"};
      // A new title is passed as UTF-16 straight to SetTitle, without the encoding choice that
      // TitleBytes makes for added items.
      Item(doc, arg.substr(0, colon))->SetTitle(Utf16(arg.substr(colon + 1)));
    } else {
      throw probe::TUsageError{"unknown step " + op};
    }
  }
  // A full save writes the whole document, not an incremental update.
  doc.SaveDocument(std::filesystem::path(AArgs[1]), sfFull);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

// Each registrar is built at namespace scope and registers its command name, usage text and
// handler.
const probe::TProbeRegistrar kOutline("outline", "outline FILE", Outline);
const probe::TProbeRegistrar kOutlineEdit("outline-edit", "outline-edit IN OUT STEP...", OutlineEdit);

}  // namespace
