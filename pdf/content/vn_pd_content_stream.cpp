/*
 * Interprets a content stream. Display (a page) or DispalyObject (nested content) sets up a run
 * context and a state, then Run loads the decoded bytes, which are cached per page run. Run builds
 * a lexer over them and calls ParseContent, which gathers operands into FArgs until an operator
 * token arrives and passes it to ExecuteOperator. ExecuteOperator finds the operator's row by
 * packed code in the sorted table, checks the operand count and kinds, and calls the member
 * handler. TRunScope limits nesting by depth and by the content objects already running, sharing
 * the TRunContext the state carries.
 */
#include "pdf/content/vn_pd_content_stream.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "pdf/content/limits.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/content/vn_pd_run_guard.h"

// One row of the operator table: the literal rows leave Operation and Code empty, and OpTable
// fills them from the handler list and PackOp.
struct TvnPDContentStream::TvnOperator {
  const char* Op;
  // For example "re" (4) runs only with at least four operands; "sc" (-4) takes zero to four and
  // is skipped with five.
  int NumArgs;        // c >= 0: exactly c are used; -n: 0 to n
  // Letters as CheckOperand reads them: "46" for BDC means a name, then a dictionary or a name.
  const char* Kinds;  // one kind per position; a variable count repeats the first
  TvnOperationFunc Operation;
  uint32_t Code;
};

using TOp = TvnPDContentStream::TvnOperator;

namespace vnContentRun {

// Enters only below kMaxContentDepth and when the key is not already running; otherwise FEntered
// stays false, the destructor does nothing and the caller must check Entered. A null key skips the
// cycle test.
TRunScope::TRunScope(TRunContext& AContext, const void* AKey) : FContext(AContext) {
  TRunContext& c = FContext;
  if (c.Depth >= kMaxContentDepth) return;
  if (AKey && std::find(c.InProgress.begin(), c.InProgress.end(), AKey) != c.InProgress.end()) return;
  ++c.Depth;
  c.InProgress.push_back(AKey);
  FEntered = true;
}

// Pops the last key, so scopes must end in reverse order of entering, which their stack lifetime
// gives.
TRunScope::~TRunScope() {
  if (!FEntered) return;
  TRunContext& c = FContext;
  --c.Depth;
  c.InProgress.pop_back();
}

// A null key never counts as in progress.
bool InProgress(const TRunContext& AContext, const void* AKey) {
  const TRunContext& c = AContext;
  return AKey && std::find(c.InProgress.begin(), c.InProgress.end(), AKey) != c.InProgress.end();
}

}  // namespace vnContentRun

using namespace vnContentRun;

TvnPDContentStream::TvnPDContentStream(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                       TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}

TvnPDContentStream::~TvnPDContentStream() = default;

// Saved states were pushed above the old state, so they are dropped before that state is replaced.
void TvnPDContentStream::SetState(std::unique_ptr<TvnPDState> AState) {
  FSaveStack.clear();
  FOwnedState = std::move(AState);
  FState = FOwnedState.get();
}

// Marks the data loaded, so LoadData never reads the base object afterwards.
void TvnPDContentStream::SetContentData(std::string AData) {
  FData = std::make_shared<const std::string>(std::move(AData));
  FDataLoaded = true;
}

// Loads once per object: FDataLoaded is set before any early return, so a base object that is no
// stream leaves FData null, and Run then uses an empty string.
void TvnPDContentStream::LoadData() {
  if (FDataLoaded) return;
  FDataLoaded = true;
  if (!FBaseObject || !FBaseObject->IsStream()) return;
  // The shared cache and byte budget apply only while a page run is under way.
  TRunContext* c = FRun && FRun->PageRun ? FRun : nullptr;
  if (c) {
    auto it = c->Data.find(FBaseObject);
    if (it != c->Data.end()) {
      FData = it->second;
      return;
    }
  }
  // The streams a page run keeps share one bound: many distinct streams
  // that each decode to their own bound would otherwise all be held.
  const uint64_t left = c ? kMaxPageRunContentBytes - std::min(c->DataBytes, kMaxPageRunContentBytes) : UINT64_MAX;
  // Say a page run already holds DataBytes bytes: this read is capped at the smaller of
  // kMaxDecodedStreamBytes and what remains of kMaxPageRunContentBytes. Once the total reaches
  // that bound, left is 0.
  FData = std::make_shared<const std::string>(
      static_cast<TvnPDStream*>(FBaseObject)->ReadAllData(std::min(kMaxDecodedStreamBytes, left)));
  // Cached under the stream object, so a later run of the same object on this page shares this
  // string instead of decoding it again.
  if (c) {
    c->DataBytes += FData->size();
    c->Data.emplace(FBaseObject, FData);
  }
}

// A temporary interpreter on the form's object, with the form's resources; its Type 3 and glyph
// caches end with it.
void TvnPDContentStream::DisplayForm(TvnPDExportDevice* AExportDev, TvnPDState* AState, TvnPDForm* AForm) {
  if (!AForm || !AState) return;
  TvnPDContentStream content(AForm->ParentDoc(), AForm, AForm->BaseObject());
  content.DispalyObject(AExportDev, AState, dynamic_cast<TvnPDResource*>(AForm->GetResources()));
}

void TvnPDContentStream::Display(TvnPDExportDevice* AExportDev, double AhDPI, double AvDPI, int APageNum,
                                 int ARotate, TvnPDRect* ABox, TvnPDRect* ACropBox, TvnPDResource* AResources) {
  FExportDev = AExportDev;
  FhDPI = AhDPI;
  FvDPI = AvDPI;
  FRotate = ARotate;
  FBox = ABox;
  FCropBox = ACropBox;
  FPageNum = APageNum;
  FPageResource = AResources;
  // A state is made only when SetState gave none before.
  if (!FState) SetState(std::make_unique<TvnPDState>(AhDPI, AvDPI, ARotate, ACropBox));
  FState->SetPageNumber(APageNum);
  if (FExportDev) {
    FExportDev->SetDefaultCTM(FState->CTM());
    FExportDev->UpdateAll(FState);
  }
  // A dictionary base object with no bytes from SetContentData interprets nothing, but only after
  // the device has had its default CTM and UpdateAll.
  if (FBaseObject && FBaseObject->IsDict() && !FDataLoaded) return;
  // The run context of the page run that made the state, else one of this
  // run's own.
  if (!FState->RunContext()) {
    FOwnRun = std::make_unique<TRunContext>();
    FState->SetRunContext(FOwnRun.get());
  }
  FRun = FState->RunContext();
  TRunContext& c = *FRun;
  // The outermost run (depth 0, no page run under way) owns the page-run flag and the data cache.
  // The destructor clears them on every exit, including the early return when the scope is
  // refused.
  struct TPageRun {
    TRunContext& C;
    bool Top;
    ~TPageRun() {
      if (Top) {
        C.PageRun = false;
        C.Data.clear();
      }
    }
  } pageRun{c, c.Depth == 0 && !c.PageRun};
  // The operator budget counts every operator of the page, nested runs included, through the
  // shared context.
  if (pageRun.Top) {
    c.Operators = 0;
    c.PageRun = true;
    c.Data.clear();
  }
  // Keyed by the base object, so the same object run by another interpreter instance still counts
  // as in progress.
  TRunScope scope(c, FBaseObject ? static_cast<const void*>(FBaseObject) : this);
  if (!scope.Entered()) return;
  try {
    Run(FState);
  } catch (const std::exception& e) {
    // The page keeps what was painted up to the failing operator, and is
    // known to be drawn with an error.
    if (FExportDev) FExportDev->NoteDrawingError(e.what());
  }
  // The lexer views FData, so it is dropped once the run ends.
  FLexer.reset();
}

void TvnPDContentStream::DispalyObject(TvnPDExportDevice* AExportDev, TvnPDState* AState,
                                       TvnPDResource* AResources) {
  if (!AState) return;
  // A state handed in from outside any run gets a context of this run's
  // own for as long as the run lasts.
  struct TLend {
    TvnPDState* S = nullptr;
    ~TLend() {
      if (S) S->SetRunContext(nullptr);
    }
  } lend;
  if (!AState->RunContext()) {
    FOwnRun = std::make_unique<TRunContext>();
    AState->SetRunContext(FOwnRun.get());
    lend.S = AState;
  }
  FRun = AState->RunContext();
  // A refused run returns before the device, resources and state are taken over.
  TRunScope scope(*FRun, FBaseObject ? static_cast<const void*>(FBaseObject) : this);
  if (!scope.Entered()) return;
  FExportDev = AExportDev;
  FPageResource = AResources;
  FSaveStack.clear();
  FOwnedState.reset();
  FState = AState;
  // Locals end in reverse order: reset first, then the scope leaves the context, then lend
  // detaches the context from the state. The scope never pops from a context already detached, and
  // afterwards the object holds no pointer into the lent state.
  struct TReset {
    TvnPDContentStream* S;
    ~TReset() {
      S->FLexer.reset();
      S->FSaveStack.clear();
      S->FState = nullptr;
      S->FFloor = nullptr;
    }
  } reset{this};
  Run(AState);
}

// Resets every per-run flag, so content run many times (a glyph or a pattern cell) starts each run
// clean.
void TvnPDContentStream::Run(TvnPDState* AState) {
  LoadData();
  // FFloor is the state RestoreState never pops below.
  FFloor = AState;
  FState = AState;
  FClip = clipNone;
  FIgnoreUndef = 0;
  FNumArgs = 0;
  FFontChanged = false;
  FIsCapitalTJ = false;
  FColourlessGlyph = false;
  FOperatorCount = 0;
  // Empty data gives a lexer that answers tkEnd at once.
  if (!FData) FData = std::make_shared<const std::string>();
  FLexer = std::make_unique<TvnContentLexer>(*FData);
  // Runs both on a normal end and when ParseContent throws. Errors while closing are swallowed,
  // because a destructor that throws during unwinding would end the program.
  struct TClose {
    TvnPDContentStream* S;
    ~TClose() {
      try {
        S->CloseOpenSaves();
      } catch (...) {
        // A device that fails while closing leaves its own state.
      }
    }
  } close{this};
  ParseContent();
}

// Each open q is closed through RestoreState, so the device gets EndExGState and RestoreState for
// it, down to the floor only.
void TvnPDContentStream::CloseOpenSaves() {
  while (FState != FFloor && !FSaveStack.empty()) RestoreState();
}

void TvnPDContentStream::ParseContent() {
  TRunContext& c = *FRun;
  for (;;) {
    // Operands are read straight into their argument slot. Once kMaxOperands are held, further
    // tokens land in FToken and are overwritten by the next one.
    TvnContentToken& slot = FNumArgs < kMaxOperands ? FArgs[FNumArgs] : FToken;
    FLexer->Next(slot);
    if (slot.Kind == TvnContentToken::tkEnd) break;
    if (slot.Kind == TvnContentToken::tkOperator) {
      // Past the page-wide budget this run stops; nested runs share the counter through c.
      if (++c.Operators > kMaxOperatorsPerPage) break;
      ++FOperatorCount;
      // Swapping moves the operator into FToken and its old storage into the slot, with no copy,
      // and both keep their capacity. For "1 0 0 1 5 5 cm" the numbers fill FArgs[0..5], cm lands
      // in FArgs[6] and is swapped out, and ExecuteOperator gets 6.
      if (&slot != &FToken) std::swap(slot, FToken);
      ExecuteOperator(FNumArgs);
      FNumArgs = 0;
    } else if (FNumArgs < kMaxOperands) {
      ++FNumArgs;
    }
    // Operands beyond the 32nd were read into the spare token and dropped.
  }
}

void TvnPDContentStream::ExecuteOperator(int ANumArgs) {
  const uint32_t code = FToken.OpCode;
  // Code 0 is a name longer than three characters, which no row has.
  if (code == 0) return;
  const std::vector<TOp>& table = OpTable();
  // Binary search, valid because OpTable sorts rows by Code.
  auto it = std::lower_bound(table.begin(), table.end(), code, [](const TOp& a, uint32_t b) { return a.Code < b; });
  if (it == table.end() || it->Code != code) return;
  const TOp& op = *it;
  // After d1 in a Type 3 glyph, colour operators are skipped.
  if (FColourlessGlyph && IsColourOperator(op.Code)) return;
  int n = ANumArgs;
  // "0.1 0.2 0.3 0.4 0.5 rg" keeps n = 3 and checks FArgs[0..2]; the trailing 0.5 is never read.
  if (op.NumArgs >= 0) {
    if (n < op.NumArgs) return;
    n = op.NumArgs;  // the first c operands, the earliest in the stream
  } else if (n > -op.NumArgs) {
    return;
  }
  for (int i = 0; i < n; ++i) {
    // A variable count checks every operand against the first letter: for scn, each must be a
    // number or a name.
    const char kind = op.NumArgs >= 0 ? op.Kinds[i] : op.Kinds[0];
    if (!CheckOperand(FArgs[i], kind)) return;
  }
  (this->*op.Operation)(n);
}

bool TvnPDContentStream::IsColourOperator(uint32_t ACode) {
  static const uint32_t kCodes[] = {PackOp("g"),  PackOp("G"),  PackOp("rg"), PackOp("RG"),  PackOp("k"),  PackOp("K"),
                                    PackOp("cs"), PackOp("CS"), PackOp("sc"), PackOp("SC"),  PackOp("scn"),
                                    PackOp("SCN")};
  return std::find(std::begin(kCodes), std::end(kCodes), ACode) != std::end(kCodes);
}

void TvnPDContentStream::OpGlyphBox(int) {
  // A Type 3 glyph that declares its box with d1 is a shape only: it
  // paints in the colour of the text, so its own colour operators are
  // ignored.
  if (FIsNestedCall) FColourlessGlyph = true;
}

// An unknown letter answers false, so its operator is skipped.
bool TvnPDContentStream::CheckOperand(const TvnContentToken& AOperand, char AKind) const {
  switch (AKind) {
    case '0': return AOperand.Kind == TvnContentToken::tkBool;
    case '1': return AOperand.Kind == TvnContentToken::tkInt;
    case '2': return AOperand.IsNumber();
    case '3': return AOperand.Kind == TvnContentToken::tkString;
    case '4': return AOperand.Kind == TvnContentToken::tkName;
    case '5': return AOperand.Kind == TvnContentToken::tkArray;
    // A property list given inline or by resource name.
    case '6': return AOperand.Kind == TvnContentToken::tkDict || AOperand.Kind == TvnContentToken::tkName;
    case '7': return AOperand.IsNumber() || AOperand.Kind == TvnContentToken::tkName;
    default: return false;
  }
}

void TvnPDContentStream::SaveState() {
  // Past kMaxSaveDepth a q changes neither the device nor the stack.
  if (FSaveStack.size() >= static_cast<size_t>(kMaxSaveDepth)) return;
  // The device sees the state being saved before the copy becomes current.
  if (FExportDev) FExportDev->SaveState(FState);
  FSaveStack.push_back(FState->Save());
  FState = FSaveStack.back().get();
}

void TvnPDContentStream::RestoreState() {
  // Never below the state the run started on: an extra Q in a form
  // leaves the page's states alone.
  if (FState == FFloor || FSaveStack.empty()) return;
  if (FExportDev) FExportDev->EndExGState(FState);
  // The state below is fetched before the pop, because pop_back destroys the state Restore is
  // called on.
  TvnPDState* below = FState->Restore();
  FSaveStack.pop_back();
  FState = below;
  if (FExportDev) FExportDev->RestoreState(FState);
}

// The real value for both integer and real tokens; the caller's kind check ensures a number.
double TvnPDContentStream::Num(int AIndex) const { return FArgs[AIndex].Num; }

const std::vector<TOp>& TvnPDContentStream::OpTable() {
  using C = TvnPDContentStream;
  // Built once on first call: rows are matched to handlers by name, given their packed codes, then
  // sorted.
  static const std::vector<TOp> table = [] {
    std::vector<TOp> t = {
        {"'", 1, "3", nullptr, 0},
        {"\"", 3, "223", nullptr, 0},
        {"b", 0, "", nullptr, 0},
        {"B", 0, "", nullptr, 0},
        {"b*", 0, "", nullptr, 0},
        {"B*", 0, "", nullptr, 0},
        {"BDC", 2, "46", nullptr, 0},
        {"BI", 0, "", nullptr, 0},
        {"BMC", 1, "4", nullptr, 0},
        {"BT", 0, "", nullptr, 0},
        {"BX", 0, "", nullptr, 0},
        {"c", 6, "222222", nullptr, 0},
        {"cm", 6, "222222", nullptr, 0},
        {"cs", 1, "4", nullptr, 0},
        {"CS", 1, "4", nullptr, 0},
        {"d", 2, "52", nullptr, 0},
        {"d0", 2, "22", nullptr, 0},
        {"d1", 6, "222222", nullptr, 0},
        {"Do", 1, "4", nullptr, 0},
        {"DP", 2, "46", nullptr, 0},
        {"EI", 0, "", nullptr, 0},
        {"EMC", 0, "", nullptr, 0},
        {"ET", 0, "", nullptr, 0},
        {"EX", 0, "", nullptr, 0},
        {"f", 0, "", nullptr, 0},
        {"F", 0, "", nullptr, 0},
        {"f*", 0, "", nullptr, 0},
        {"g", 1, "2", nullptr, 0},
        {"G", 1, "2", nullptr, 0},
        {"gs", 1, "4", nullptr, 0},
        {"h", 0, "", nullptr, 0},
        {"i", 1, "2", nullptr, 0},
        {"ID", 0, "", nullptr, 0},
        {"j", 1, "1", nullptr, 0},
        {"J", 1, "1", nullptr, 0},
        {"k", 4, "2222", nullptr, 0},
        {"K", 4, "2222", nullptr, 0},
        {"l", 2, "22", nullptr, 0},
        {"m", 2, "22", nullptr, 0},
        {"M", 1, "2", nullptr, 0},
        {"MP", 1, "4", nullptr, 0},
        {"n", 0, "", nullptr, 0},
        {"q", 0, "", nullptr, 0},
        {"Q", 0, "", nullptr, 0},
        {"re", 4, "2222", nullptr, 0},
        {"rg", 3, "222", nullptr, 0},
        {"RG", 3, "222", nullptr, 0},
        {"ri", 1, "4", nullptr, 0},
        {"s", 0, "", nullptr, 0},
        {"S", 0, "", nullptr, 0},
        {"sc", -4, "2", nullptr, 0},
        {"SC", -4, "2", nullptr, 0},
        {"scn", -33, "7", nullptr, 0},
        {"SCN", -33, "7", nullptr, 0},
        {"sh", 1, "4", nullptr, 0},
        {"T*", 0, "", nullptr, 0},
        {"Tc", 1, "2", nullptr, 0},
        {"Td", 2, "22", nullptr, 0},
        {"TD", 2, "22", nullptr, 0},
        {"Tf", 2, "42", nullptr, 0},
        {"Tj", 1, "3", nullptr, 0},
        {"TJ", 1, "5", nullptr, 0},
        {"TL", 1, "2", nullptr, 0},
        {"Tm", 6, "222222", nullptr, 0},
        {"Tr", 1, "1", nullptr, 0},
        {"Ts", 1, "2", nullptr, 0},
        {"Tw", 1, "2", nullptr, 0},
        {"Tz", 1, "2", nullptr, 0},
        {"v", 4, "2222", nullptr, 0},
        {"w", 1, "2", nullptr, 0},
        {"W", 0, "", nullptr, 0},
        {"W*", 0, "", nullptr, 0},
        {"y", 4, "2222", nullptr, 0},
    };
    const std::pair<const char*, void (C::*)(int)> handlers[] = {
        {"'", &C::OpNextLineShow},     {"\"", &C::OpNextLineSpaceShow}, {"b", &C::OpCloseFillStroke},
        {"B", &C::OpFillStroke},       {"b*", &C::OpCloseEOFillStroke}, {"B*", &C::OpEOFillStroke},
        {"BDC", &C::OpNothing},        {"BI", &C::OpInlineImage},       {"BMC", &C::OpNothing},
        {"BT", &C::OpBeginText},       {"BX", &C::OpBeginCompat},       {"c", &C::OpCurveTo},
        {"cm", &C::OpConcat},          {"cs", &C::OpFillColorSpace},    {"CS", &C::OpStrokeColorSpace},
        {"d", &C::OpDash},             {"d0", &C::OpNothing},           {"d1", &C::OpGlyphBox},
        {"Do", &C::OpXObject},         {"DP", &C::OpNothing},           {"EI", &C::OpNothing},
        {"EMC", &C::OpNothing},        {"ET", &C::OpEndText},           {"EX", &C::OpEndCompat},
        {"f", &C::OpFill},             {"F", &C::OpFill},               {"f*", &C::OpEOFill},
        {"g", &C::OpFillGray},         {"G", &C::OpStrokeGray},         {"gs", &C::OpExtGState},
        {"h", &C::OpClosePath},        {"i", &C::OpFlatness},           {"ID", &C::OpNothing},
        {"j", &C::OpLineJoin},         {"J", &C::OpLineCap},            {"k", &C::OpFillCMYK},
        {"K", &C::OpStrokeCMYK},       {"l", &C::OpLineTo},             {"m", &C::OpMoveTo},
        {"M", &C::OpMiterLimit},       {"MP", &C::OpNothing},           {"n", &C::OpEndPath},
        {"q", &C::OpSave},             {"Q", &C::OpRestore},            {"re", &C::OpRectangle},
        {"rg", &C::OpFillRGB},         {"RG", &C::OpStrokeRGB},         {"ri", &C::OpNothing},
        {"s", &C::OpCloseStroke},      {"S", &C::OpStroke},             {"sc", &C::OpFillColor},
        {"SC", &C::OpStrokeColor},     {"scn", &C::OpFillColorN},       {"SCN", &C::OpStrokeColorN},
        {"sh", &C::OpShading},         {"T*", &C::OpNextLine},          {"Tc", &C::OpCharSpace},
        {"Td", &C::OpTextMove},        {"TD", &C::OpTextMoveSet},       {"Tf", &C::OpFont},
        {"Tj", &C::OpShow},            {"TJ", &C::OpShowArray},         {"TL", &C::OpLeading},
        {"Tm", &C::OpTextMatrix},      {"Tr", &C::OpRender},            {"Ts", &C::OpRise},
        {"Tw", &C::OpWordSpace},       {"Tz", &C::OpHorizScale},        {"v", &C::OpCurveToV},
        {"w", &C::OpLineWidth},        {"W", &C::OpClip},               {"W*", &C::OpEOClip},
        {"y", &C::OpCurveToY},
    };
    for (TOp& op : t) {
      for (const auto& [name, handler] : handlers)
        if (std::string_view(name) == op.Op) op.Operation = handler;
      op.Code = PackOp(op.Op);
    }
    // PackOp packs the first character highest, so "B" (0x42) sorts before "BT" (0x4254), and
    // lower_bound in ExecuteOperator relies on this order.
    std::sort(t.begin(), t.end(), [](const TOp& a, const TOp& b) { return a.Code < b.Code; });
    return t;
  }();
  return table;
}
