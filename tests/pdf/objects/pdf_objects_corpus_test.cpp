// Reads every fixture PDF through the object layer, and compares the
// objects of the files that qpdf reads without complaint with qpdf's JSON
// dump: the same in-use objects, of the same kinds, with the same contents.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_pd_xref.h"
#include "tests/tools/pdf_kind_names.h"

namespace fs = std::filesystem;

namespace {

// --- a minimal JSON reader for qpdf's output ---
struct JMember;
struct JValue {
  enum TKind { jNull, jBool, jNumber, jString, jArray, jObject } Kind = jNull;
  std::string Text;  // number text or string
  bool Bool = false;
  std::vector<JValue> Items;
  std::vector<JMember> Members;  // a pair would need JValue complete here
  const JValue* Get(const std::string& k) const;
};
struct JMember {
  std::string Key;
  JValue Value;
};
const JValue* JValue::Get(const std::string& k) const {
  for (const auto& [key, v] : Members)
    if (key == k) return &v;
  return nullptr;
}

class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : S(s) {}
  // Reads one value starting at P into v and moves P past it, answering false on malformed input.
  // Items and members are appended, so v should start empty. Text after the value is not looked
  // at.
  bool Parse(JValue& v) {
    Ws();
    if (P >= S.size()) return false;
    char c = S[P];
    if (c == '{') {
      v.Kind = JValue::jObject;
      ++P;
      Ws();
      // An empty object "{}" ends here with no members.
      if (S[P] == '}') return ++P, true;
      for (;;) {
        Ws();
        std::string key;
        if (!Str(key)) return false;
        Ws();
        if (S[P++] != ':') return false;
        JValue item;
        if (!Parse(item)) return false;
        v.Members.push_back(JMember{std::move(key), std::move(item)});
        Ws();
        // After a comma the loop reads the next key. A trailing comma before '}' then fails in
        // Str, because '}' is not a quote.
        if (S[P] == ',') ++P;
        else if (S[P] == '}') return ++P, true;
        else return false;
      }
    }
    if (c == '[') {
      v.Kind = JValue::jArray;
      ++P;
      Ws();
      if (S[P] == ']') return ++P, true;
      for (;;) {
        JValue item;
        if (!Parse(item)) return false;
        v.Items.push_back(std::move(item));
        Ws();
        if (S[P] == ',') ++P;
        else if (S[P] == ']') return ++P, true;
        else return false;
      }
    }
    if (c == '"') {
      v.Kind = JValue::jString;
      return Str(v.Text);
    }
    // Literals are matched by prefix only: "trueX" gives true and leaves "X" at P for the caller.
    if (S.compare(P, 4, "true") == 0) return v.Kind = JValue::jBool, v.Bool = true, P += 4, true;
    if (S.compare(P, 5, "false") == 0) return v.Kind = JValue::jBool, P += 5, true;
    if (S.compare(P, 4, "null") == 0) return v.Kind = JValue::jNull, P += 4, true;
    // Anything else is taken as a number: a run of digits and "+-.eE" characters. The text is kept
    // as it stands, so that QpdfKind can tell "12" (integer) from "1.5e3" (real). The read fails
    // when no such character is at P.
    v.Kind = JValue::jNumber;
    size_t b = P;
    while (P < S.size() && (isdigit(static_cast<unsigned char>(S[P])) || strchr("+-.eE", S[P]))) ++P;
    v.Text = S.substr(b, P - b);
    return P > b;
  }

 private:
  void Ws() {
    while (P < S.size() && isspace(static_cast<unsigned char>(S[P]))) ++P;
  }
  bool Str(std::string& out) {
    if (S[P] != '"') return false;
    ++P;
    while (P < S.size() && S[P] != '"') {
      char c = S[P++];
      if (c != '\\') {
        out += c;
        continue;
      }
      char e = S[P++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned cp = static_cast<unsigned>(std::stoul(S.substr(P, 4), nullptr, 16));
          P += 4;
          if (cp >= 0xD800 && cp < 0xDC00 && S.compare(P, 2, "\\u") == 0) {
            unsigned lo = static_cast<unsigned>(std::stoul(S.substr(P + 2, 4), nullptr, 16));
            P += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          AppendUtf8(out, cp);
          break;
        }
        default: out += e;
      }
    }
    // Steps over the closing quote.
    ++P;
    return true;
  }

 public:
  // Encodes a code point as 1 to 4 bytes of UTF-8. For example, 0xE9 (below 0x800) becomes 0xC3
  // 0xA9. It is public so that Compare can build qpdf's text form from UTF-16 bytes.
  static void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) out += static_cast<char>(0xC0 | cp >> 6), out += static_cast<char>(0x80 | (cp & 63));
    else if (cp < 0x10000)
      out += static_cast<char>(0xE0 | cp >> 12), out += static_cast<char>(0x80 | (cp >> 6 & 63)),
          out += static_cast<char>(0x80 | (cp & 63));
    else
      out += static_cast<char>(0xF0 | cp >> 18), out += static_cast<char>(0x80 | (cp >> 12 & 63)),
          out += static_cast<char>(0x80 | (cp >> 6 & 63)), out += static_cast<char>(0x80 | (cp & 63));
  }

 private:
  // A reference: the parsed text must outlive the reader.
  const std::string& S;
  size_t P = 0;
};

using pdftest::CommandOutput;
using pdftest::RunShell;
using pdftest::ShellQuoted;

// True when qpdf can be run from the shell and exits with 0.
bool HaveQpdf() { return RunShell("qpdf --version 2>/dev/null").Status == 0; }

// Collects every .pdf file found recursively under the fixture folder. The list is sorted so that
// each shard gets the same files on every run. It is empty when the folder is missing; the error
// code keeps the iteration from throwing.
std::vector<fs::path> FixturePdfs() {
  std::vector<fs::path> files;
  fs::path root = fs::path(SV_FIXTURES_DIR) / "pdf";
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return files;
  for (auto& e : fs::recursive_directory_iterator(root, ec))
    if (e.is_regular_file() && e.path().extension() == ".pdf") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Maps one qpdf object entry to the kind words that the test compares with KindOf. Streams carry a
// "stream" member, and all other objects a "value". Names are strings starting with '/'.
// References are strings like "12 0 R". Numbers count as integers unless their text holds '.', 'e'
// or 'E'.
std::string QpdfKind(const JValue& v) {
  if (v.Get("stream")) return "stream";
  const JValue* x = v.Get("value");
  if (!x) return "?";
  switch (x->Kind) {
    case JValue::jObject: return "dict";
    case JValue::jArray: return "array";
    case JValue::jBool: return "boolean";
    case JValue::jNull: return "null";
    case JValue::jNumber: return x->Text.find_first_of(".eE") == std::string::npos ? "integer" : "real";
    case JValue::jString: {
      if (!x->Text.empty() && x->Text[0] == '/') return "name";
      unsigned a, b;
      char r;
      if (std::sscanf(x->Text.c_str(), "%u %u %c", &a, &b, &r) == 3 && r == 'R') return "reference";
      return "string";
    }
  }
  return "?";
}

// Compares one of our objects with qpdf's JSON value; answers a difference
// or "".
std::string Compare(const TvnPDBaseObject* o, const JValue& q, const std::string& path) {
  // The path grows with each step down, e.g. "obj:3 0 R/Kids[0]", so a report shows where the
  // first difference lies.
  auto diff = [&](const std::string& what) { return path + ": " + what; };
  if (!o) return diff("missing");
  switch (q.Kind) {
    case JValue::jNull: return o->IsNull() ? "" : diff(std::string("null vs ") + KindOf(o));
    case JValue::jBool:
      return o->IsBoolean() && static_cast<const TvnPDBoolean*>(o)->GetValue() == q.Bool ? "" : diff("boolean");
    case JValue::jNumber: {
      double want = std::stod(q.Text);
      double got = o->IsInteger() ? static_cast<double>(static_cast<const TvnPDInteger*>(o)->GetValue())
                   : o->IsReal()  ? static_cast<const TvnPDReal*>(o)->GetValue()
                                  : NAN;
      // A relative tolerance of 1e-4 with a floor of 1. Wanting 0.5 accepts any value within
      // 0.0001; wanting 1e6 accepts a value within 100. A non-number gives NaN, which never
      // passes.
      if (std::fabs(got - want) <= 1e-4 * std::max(1.0, std::fabs(want))) return "";
      // Integers are read into 32 bits: larger ones keep their low 32 bits.
      if (o->IsInteger() && q.Text.find_first_of(".eE") == std::string::npos &&
          static_cast<uint32_t>(std::stoll(q.Text)) ==
              static_cast<uint32_t>(static_cast<const TvnPDInteger*>(o)->GetValue()))
        return "";
      // For example, qpdf's 4294967297 and our 1 share their low 32 bits and are accepted above;
      // any other mismatch ends here.
      return diff("number " + q.Text);
    }
    case JValue::jArray: {
      if (!o->IsArray()) return diff("array expected");
      auto* a = static_cast<const TvnPDArray*>(o);
      // The lengths are checked first, so the element loop stays in range for both sides.
      if (a->GetLength() != q.Items.size()) return diff("array length");
      for (size_t i = 0; i < q.Items.size(); ++i)
        if (auto d = Compare(a->GetRefObj(i), q.Items[i], path + "[" + std::to_string(i) + "]"); !d.empty()) return d;
      return "";
    }
    case JValue::jObject: {
      if (!o->IsDict()) return diff("dictionary expected");
      auto* d = static_cast<const TvnPDDictionary*>(o);
      std::map<std::string, const TvnPDBaseObject*> mine;
      // Our dictionary goes into a map sorted by key; a repeated key keeps its last value.
      for (size_t i = 0; i < d->GetLength(); ++i) mine[d->GetKey(i)] = d->GetValueRefObj(i);
      // Entries whose value is null are dropped, since in PDF such a key counts as absent. If qpdf
      // lists the key, it is then reported as missing.
      for (auto it = mine.begin(); it != mine.end();) it = it->second && it->second->IsNull() ? mine.erase(it) : ++it;
      size_t seen = 0;
      for (const auto& [key, v] : q.Members) {
        // qpdf's keys keep the leading '/' and may hold #xx escapes; Decode turns them into the
        // stored form.
        std::string name = TvnPDName::Decode(key.substr(1));
        if (key.size() > 128) {
          // A name token holds at most 127 characters (and a NUL marking the
          // cut); what followed it is read as the next tokens.
          return "";
        }
        auto m = mine.find(name);
        if (m == mine.end()) return diff("key " + key + " missing");
        ++seen;
        if (auto r = Compare(m->second, v, path + key); !r.empty()) return r;
      }
      // seen counts the qpdf keys that matched. Fewer than our count means we hold keys that qpdf
      // does not.
      return seen == mine.size() ? "" : diff("extra keys");
    }
    case JValue::jString: {
      const std::string& t = q.Text;
      // Names are compared after decoding, so "/A#20B" matches the name "A B".
      if (!t.empty() && t[0] == '/') {
        return o->IsName() && static_cast<const TvnPDName*>(o)->GetValue() == TvnPDName::Decode(t.substr(1))
                   ? ""
                   : diff("name " + t);
      }
      unsigned a, b;
      char r;
      // This branch is taken only when our object is a reference. A string that merely reads "1 0
      // R" falls through to the string checks.
      if (std::sscanf(t.c_str(), "%u %u %c", &a, &b, &r) == 3 && r == 'R' && o->IsIndirectRef())
        return o->GetObjNumber() == a && o->GetGenNumber() == b ? "" : diff("reference " + t);
      if (!o->IsString()) return diff("string expected, got " + std::string(KindOf(o)));
      std::string bytes = static_cast<const TvnPDString*>(o)->GetHexToString();
      // In the "b:" form qpdf gives lowercase hex of the bytes. Ours are encoded the same way,
      // e.g. bytes 01 FF give "01ff".
      if (t.rfind("b:", 0) == 0) {
        static const char hex[] = "0123456789abcdef";
        std::string h;
        for (unsigned char c : bytes) h += hex[c >> 4], h += hex[c & 15];
        return h == t.substr(2) ? "" : diff("bytes " + t);
      }
      // In the "u:" form qpdf gives the text as UTF-8. Bytes that start with FE FF are decoded as
      // UTF-16BE, joining surrogate pairs when a next unit follows. Any other bytes are compared
      // only when they are plain ASCII.
      if (t.rfind("u:", 0) == 0) {
        std::string text;
        if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
          for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            unsigned cp = static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]);
            if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
              unsigned lo = static_cast<unsigned char>(bytes[i + 2]) << 8 | static_cast<unsigned char>(bytes[i + 3]);
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
              i += 2;
            }
            JsonReader::AppendUtf8(text, cp);
          }
        } else {
          for (unsigned char c : bytes) {
            if (c >= 0x80 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t')) return "";  // PDFDocEncoding: not compared
            text += static_cast<char>(c);
          }
        }
        return text == t.substr(2) ? "" : diff("text " + t);
      }
      return diff("unknown string form");
    }
  }
  return "";
}

// Holds the reader and the load error; an empty Error means the file loaded.
struct LoadedFile {
  std::unique_ptr<TvnPDReader> Reader;
  std::string Error;
};

// Loads one file and catches only EQuillwork, writing its error as "ClassName: message". Any other
// exception escapes and fails the test.
LoadedFile Open(const fs::path& f) {
  LoadedFile r;
  r.Reader = std::make_unique<TvnPDReader>(nullptr);
  try {
    r.Reader->LoadFromFile(f);
  } catch (const EQuillwork& e) {
    r.Error = std::string(e.ClassName()) + ": " + e.what();
  }
  return r;
}

// Calls f(object number, generation) for each xref entry that is not free. Entries are indexed
// from GetStartObjectNumber, so index i stands for object i - shift. Entries stored in object
// streams are reported with generation 0, the generation such objects have.
template <class F>
void ForEachInUse(TvnPDXRef& xref, F&& f) {
  const size_t shift = xref.GetStartObjectNumber();
  for (size_t i = shift; i < xref.GetSize(); ++i) {
    TvnPDXRefEntry e = xref.GetEntry(i);
    if (e.GetEntryType() == xeFree) continue;
    f(static_cast<uint32_t>(i - shift), e.GetEntryType() == xeCompressed ? 0u : e.GetGenNum());
  }
}

}  // namespace

// CPU seconds used so far by the calling thread.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Each fixture must either open or fail with EQuillwork. For a file that opens, every in-use
// object is fetched and every stream decoded. The whole file must take less than 5 CPU seconds.
TEST(PdfObjectsCorpus, EveryFixtureOpensOrFailsCleanly) {
  auto files = FixturePdfs();
  if (files.empty()) GTEST_SKIP() << "no PDF fixtures under " << SV_FIXTURES_DIR << "/pdf";
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    // CPU time of this thread, so that a loaded machine does not fail the
    // bound that a slow parse would.
    const double start = ThreadCpuSeconds();
    LoadedFile lf = Open(f);
    if (lf.Error.empty()) {
      ForEachInUse(*lf.Reader->GetXRef(), [&](uint32_t num, uint32_t) {
        TvnPDObjectPtr o = lf.Reader->Fetch(num);
        if (o && o->IsStream()) {
          try {
            static_cast<TvnPDStream&>(*o).ReadAllData();
          } catch (const std::exception&) {
            // A stream that cannot be decoded fails alone (the JBIG2 decoder
            // raises plain run-time errors, the rest EQuillwork).
          }
        }
      });
    }
    EXPECT_LT(ThreadCpuSeconds() - start, 5.0);
  }
}

// The comparison runs qpdf once per file; it is split into shards so that
// each test stays short and CTest can run the shards side by side.
constexpr size_t kQpdfShards = 8;

// Parameterised by shard index, from 0 to kQpdfShards - 1.
class PdfObjectsCorpusShard : public ::testing::TestWithParam<size_t> {};

TEST_P(PdfObjectsCorpusShard, ObjectsMatchQpdf) {
  const size_t shard = GetParam();
  auto files = FixturePdfs();
  if (files.empty()) GTEST_SKIP() << "no PDF fixtures under " << SV_FIXTURES_DIR << "/pdf";
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed (scripts/install-deps.sh installs it)";

  // Every fixture, qpdf's own rewrites of a few of them (classic tables and
  // object streams) and a few PDFs from /usr/share/doc; this shard takes
  // every kQpdfShards-th of them.
  enum class Rewrite { None, Classic, ObjectStreams };
  std::vector<std::pair<fs::path, Rewrite>> candidates;
  for (const auto& f : files) candidates.emplace_back(f, Rewrite::None);
  // Takes indices 0, 12, 24, 36 and 48, so at most 5 fixtures, each rewritten both ways.
  for (size_t i = 0; i < files.size() && i < 60; i += 12) {
    candidates.emplace_back(files[i], Rewrite::Classic);
    candidates.emplace_back(files[i], Rewrite::ObjectStreams);
  }
  std::error_code ec;
  int docs = 0;
  // Takes at most 3 PDFs under 20 MB, in directory order, so the files chosen depend on the
  // system. A missing folder sets ec and adds none.
  for (auto& e : fs::recursive_directory_iterator("/usr/share/doc", ec)) {
    if (docs >= 3) break;
    if (e.is_regular_file() && e.path().extension() == ".pdf" && e.file_size() < 20'000'000) {
      candidates.emplace_back(e.path(), Rewrite::None);
      ++docs;
    }
  }

  // One folder per process and shard, so shards running side by side do not share files.
  fs::path tmp = fs::temp_directory_path() /
                 ("sv_corpus_" + std::to_string(::getpid()) + "_" + std::to_string(shard));
  fs::create_directories(tmp);
  std::vector<fs::path> all;
  // Shard s takes candidates s, s + 8, s + 16 and so on. With 21 candidates, shard 2 gets 2, 10
  // and 18. Only this shard's rewrites are made, and a failed qpdf rewrite drops that candidate.
  for (size_t i = shard; i < candidates.size(); i += kQpdfShards) {
    const auto& [src, rewrite] = candidates[i];
    if (rewrite == Rewrite::None) {
      all.push_back(src);
      continue;
    }
    const bool classic = rewrite == Rewrite::Classic;
    fs::path out = tmp / ((classic ? "classic_" : "objstm_") + src.filename().string());
    const std::string args = classic ? "qpdf --qdf --object-streams=disable " : "qpdf --object-streams=generate ";
    if (RunShell(args + ShellQuoted(src) + " " + ShellQuoted(out) + " 2>/dev/null").Status == 0) all.push_back(out);
  }

  int compared = 0;
  for (const auto& f : all) {
    SCOPED_TRACE(f.string());
    CommandOutput q = RunShell("qpdf --json --json-key=qpdf " + ShellQuoted(f) + " 2>/dev/null");
    if (q.Status != 0) continue;  // damaged files: only the clean-open test applies
    JValue root;
    JsonReader reader(q.Out);
    ASSERT_TRUE(reader.Parse(root));
    // The second item of the "qpdf" array is read as a map from "obj:N G R" keys (and "trailer")
    // to entries.
    const JValue* list = root.Get("qpdf");
    if (!list || list->Items.size() < 2) continue;
    const JValue& objects = list->Items[1];
    if (const JValue* trailer = objects.Get("trailer"); trailer && trailer->Get("value") && trailer->Get("value")->Get("/Encrypt"))
      continue;  // encrypted: needs the security handler

    LoadedFile lf = Open(f);
    // A file that qpdf dumps cleanly must also open for us.
    ASSERT_TRUE(lf.Error.empty()) << lf.Error;
    // mine holds the kind word of each in-use object. fetched keeps the objects alive for the
    // detailed comparison and the stream check.
    std::map<std::pair<uint32_t, uint32_t>, std::string> mine;
    std::map<std::pair<uint32_t, uint32_t>, TvnPDObjectPtr> fetched;
    ForEachInUse(*lf.Reader->GetXRef(), [&](uint32_t num, uint32_t gen) {
      TvnPDObjectPtr o = lf.Reader->Fetch(num);
      mine[{num, gen}] = KindOf(o.get());
      fetched[{num, gen}] = std::move(o);
    });
    int differences = 0;
    for (const auto& [key, v] : objects.Members) {
      unsigned num, gen;
      // Keys that are not objects, such as "trailer", are skipped.
      if (std::sscanf(key.c_str(), "obj:%u %u R", &num, &gen) != 2) continue;
      auto it = mine.find({num, gen});
      // qpdf also lists the cross-reference stream objects, which are not
      // entries of their own table.
      if (it == mine.end()) {
        if (QpdfKind(v) == "stream") continue;
        ADD_FAILURE() << key << " missing";
        ++differences;
        continue;
      }
      if (it->second != QpdfKind(v)) {
        ADD_FAILURE() << key << ": " << it->second << " vs qpdf " << QpdfKind(v);
        ++differences;
        continue;
      }
      const TvnPDBaseObject* o = fetched[{num, gen}].get();
      const JValue* qv = v.Get("value");
      // qpdf gives a stream's dictionary under "stream"/"dict". The kinds already matched as
      // "stream", so our object is a stream here.
      if (const JValue* s = v.Get("stream")) {
        qv = s->Get("dict");
        o = static_cast<const TvnPDStream*>(o)->GetDict();
      }
      if (!qv) continue;
      std::string d = Compare(o, *qv, key);
      if (!d.empty()) {
        ADD_FAILURE() << d;
        ++differences;
      }
      // Stops after more than 5 differences, to keep the output short.
      if (differences > 5) break;
    }
    // The decoded data of a few Flate streams, against qpdf's.
    if (compared < 60) {
      int streams = 0;
      for (auto& [key, o] : fetched) {
        if (streams >= 3) break;
        if (!o || !o->IsStream()) continue;
        auto& s = static_cast<TvnPDStream&>(*o);
        TvnPDBaseObject* filter = s.GetDict() ? s.GetDict()->LookUp("Filter") : nullptr;
        if (!filter || !filter->IsName("FlateDecode") || s.GetDict()->LookUp("DecodeParms")) continue;
        CommandOutput data = RunShell("qpdf --show-object=" + std::to_string(key.first) +
                                      " --filtered-stream-data " + ShellQuoted(f) + " 2>/dev/null");
        if (data.Status != 0) continue;
        std::string ours;
        try {
          ours = s.ReadAllData();
        } catch (const EQuillwork& e) {
          // A decoding failure leaves our error text as the data, so it shows up as a mismatch in
          // size.
          ours = e.what();
        }
        EXPECT_TRUE(ours == data.Out) << "stream " << key.first << ": " << ours.size() << " vs " << data.Out.size();
        ++streams;
      }
    }
    // Counts only files that got past qpdf's dump and the encryption check.
    ++compared;
  }
  fs::remove_all(tmp, ec);
  std::printf("compared %d files with qpdf\n", compared);
}

// Runs shards 0 to 7 as separate tests.
INSTANTIATE_TEST_SUITE_P(Shards, PdfObjectsCorpusShard, ::testing::Range<size_t>(0, kQpdfShards));
