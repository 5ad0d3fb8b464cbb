// Custom XMP properties of the extended component: where each lands in the
// packet, the byte count, escaping and the errors.
#include <string>

#include <gtest/gtest.h>

#include "pdf/component/vn_pdf_doc.h"
#include "pdf/objects/test_support.h"

namespace {

// Builds a custom property of the given schema with its name and value.
TvnCustomPDFInfo Info(vnExPDFDoc::TvnCustomInfoSchema ASchema, std::u16string AName, std::u16string AValue) {
  TvnCustomPDFInfo info(ASchema);
  info.SetName(std::move(AName));
  info.SetValue(std::move(AValue));
  return info;
}

// The head of a packet made from an empty one, up to and including the rdf:RDF start tag with its
// iX declaration. New descriptions are inserted directly after this tag.
const std::string kHead =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\r\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\r\n"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'\r\n"
    " xmlns:iX='http://ns.adobe.com/iX/1.0/'>";
// The tail that closes rdf:RDF, x:xmpmeta and the packet, each followed by CR LF.
const std::string kTail = "\r\n</rdf:RDF>\r\n</x:xmpmeta>\r\n<?xpacket end='w'?>\r\n";

// The block inserted for a schema that has no element yet: a blank line, a description with
// about='' declaring the prefix's namespace, the element, then the closing tag and CR LF.
std::string Description(const std::string& APrefix, const std::string& ANamespace, const std::string& AElement) {
  return "\r\n\r\n<rdf:Description about=''\r\nxmlns:" + APrefix + "='" + ANamespace + "'>\r\n" + AElement +
         "\r\n</rdf:Description>\r\n";
}

}  // namespace

TEST(ExPDFXmp, NewPacketTakesADescriptionAfterTheRdfStartTag) {
  // An empty packet yields a whole new packet holding one description.
  const std::string once = TvnExPDFDocument::AddXMPProperty("", Info(vnExPDFDoc::scDublinCore, u"title", u"Report"));
  EXPECT_EQ(kHead + Description("dc", "http://purl.org/dc/elements/1.1/", "<dc:title>Report</dc:title>") + kTail,
            once);
  // A second property of the schema goes before the first element of it.
  const std::string twice = TvnExPDFDocument::AddXMPProperty(once, Info(vnExPDFDoc::scDublinCore, u"creator", u"Me"));
  // The second dc property is inserted before the existing dc:title, with CR LF between them,
  // inside the same description.
  EXPECT_EQ(kHead +
                Description("dc", "http://purl.org/dc/elements/1.1/",
                            "<dc:creator>Me</dc:creator>\r\n<dc:title>Report</dc:title>") +
                kTail,
            twice);
  // Another schema: a description of its own, in front of the first.
  const std::string third = TvnExPDFDocument::AddXMPProperty(twice, Info(vnExPDFDoc::scPagedText, u"NPages", u"3"));
  // Only the start of the result is compared: the paged-text description comes right after the
  // head, and the dc description follows it.
  EXPECT_EQ(0u, third.find(kHead + Description("xmpTPg", "http://ns.adobe.com/xap/1.0/t/pg/",
                                               "<xmpTPg:NPages>3</xmpTPg:NPages>") +
                           "\r\n\r\n<rdf:Description about=''\r\nxmlns:dc="))
      << third;
}

TEST(ExPDFXmp, EachSchemaHasItsPrefixAndNamespace) {
  struct TCase {
    vnExPDFDoc::TvnCustomInfoSchema Schema;
    const char* Prefix;
    const char* Namespace;
  };
  const TCase kCases[] = {
      {vnExPDFDoc::scAdobePDF, "pdf", "http://ns.adobe.com/pdf/1.3/"},
      {vnExPDFDoc::scBasic, "xmp", "http://ns.adobe.com/xap/1.0/"},
      {vnExPDFDoc::scDublinCore, "dc", "http://purl.org/dc/elements/1.1/"},
      {vnExPDFDoc::scJobTicket, "xmpBJ", "http://ns.adobe.com/xap/1.0/bj/"},
      {vnExPDFDoc::scRightsManagement, "xmpRights", "http://ns.adobe.com/xap/1.0/rights/"},
      {vnExPDFDoc::scPagedText, "xmpTPg", "http://ns.adobe.com/xap/1.0/t/pg/"},
  };
  for (const TCase& c : kCases) {
    const std::string p = c.Prefix;
    // For each schema, one property named N with value v, checked against the prefix and namespace
    // the code writes.
    EXPECT_EQ(kHead + Description(p, c.Namespace, "<" + p + ":N>v</" + p + ":N>") + kTail,
              TvnExPDFDocument::AddXMPProperty("", Info(c.Schema, u"N", u"v")));
  }
}

TEST(ExPDFXmp, PlacesInPacketsOfOtherShapes) {
  struct TCase {
    const char* Name;
    std::string Packet;
    vnExPDFDoc::TvnCustomInfoSchema Schema;
    std::string Expected;
  };
  // Double quotes and no iX declaration, unlike the packet the code makes itself.
  const std::string rdf = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
  const TCase kCases[] = {
      {"attributes only: one more in front of the first",
       "<x:xmpmeta>" + rdf + "<rdf:Description rdf:about=\"\" xmlns:dc=\"u\" dc:format=\"a\"/></rdf:RDF></x:xmpmeta>",
       vnExPDFDoc::scDublinCore,
       "<x:xmpmeta>" + rdf +
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"u\" dc:N='v' dc:format=\"a\"/></rdf:RDF></x:xmpmeta>"},
      {"the same attribute takes the value",
       "<x:xmpmeta>" + rdf + "<rdf:Description xmlns:pdf='p' pdf:Producer='old' pdf:N='x'/></rdf:RDF></x:xmpmeta>",
       vnExPDFDoc::scAdobePDF,
       "<x:xmpmeta>" + rdf + "<rdf:Description xmlns:pdf='p' pdf:Producer='old' pdf:N='v'/></rdf:RDF></x:xmpmeta>"},
      {"no iX declaration: after the rdf:RDF start tag, never before x:xmpmeta",
       "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n" +
           rdf + "\n<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
                 "<xmp:CreateDate>2020</xmp:CreateDate></rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>",
       vnExPDFDoc::scJobTicket,
       "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n" +
           rdf + Description("xmpBJ", "http://ns.adobe.com/xap/1.0/bj/", "<xmpBJ:N>v</xmpBJ:N>") +
           "\n<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
           "<xmp:CreateDate>2020</xmp:CreateDate></rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>"},
      {"an element of the prefix: before it",
       rdf + "<rdf:Description><xmp:A>1</xmp:A><xmp:B>2</xmp:B></rdf:Description></rdf:RDF>", vnExPDFDoc::scBasic,
       rdf + "<rdf:Description><xmp:N>v</xmp:N>\r\n<xmp:A>1</xmp:A><xmp:B>2</xmp:B></rdf:Description></rdf:RDF>"},
      {"a longer prefix is another prefix; markup in comments is skipped",
       rdf + "<!-- <xmp:C> --><rdf:Description xmlns:xmpMM='m'><xmpMM:D>1</xmpMM:D></rdf:Description></rdf:RDF>",
       vnExPDFDoc::scBasic,
       rdf + Description("xmp", "http://ns.adobe.com/xap/1.0/", "<xmp:N>v</xmp:N>") +
           "<!-- <xmp:C> --><rdf:Description xmlns:xmpMM='m'><xmpMM:D>1</xmpMM:D></rdf:Description></rdf:RDF>"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Each case's name states the placement rule under test.
    EXPECT_EQ(c.Expected, TvnExPDFDocument::AddXMPProperty(c.Packet, Info(c.Schema, u"N", u"v")));
  }
}

TEST(ExPDFXmp, ByteCountValuesAndNames) {
  const std::string rdf = "<rdf:RDF xmlns:rdf='r'></rdf:RDF>";
  // bytes='...' takes the packet's length in bytes.
  const std::string withCount = "<?xpacket begin='' bytes='0' id='W'?>" + rdf + "<?xpacket end='w'?>";
  const std::string counted = TvnExPDFDocument::AddXMPProperty(withCount, Info(vnExPDFDoc::scDublinCore, u"t", u"v"));
  // The offset 7 is the length of "bytes='", so the number starts there and ends at the next
  // quote.
  const size_t at = counted.find("bytes='") + 7;
  const std::string number = counted.substr(at, counted.find('\'', at) - at);
  // The expected count is the final size minus the count's digits plus one. For example, a
  // 300-byte result with a 3-digit count expects 298.
  EXPECT_EQ(counted.size() - number.size() + 1, std::stoul(number)) << counted;
  // Without its closing quote the count is left alone.
  const std::string open = "<?xpacket begin='' bytes='12?>" + rdf;
  // Without the closing quote the count text "12?>" stays unchanged, and the property is still
  // inserted after the rdf start tag.
  EXPECT_NE(std::string::npos,
            TvnExPDFDocument::AddXMPProperty(open, Info(vnExPDFDoc::scDublinCore, u"t", u"v")).find("bytes='12?><rdf"));

  // Values are escaped and kept as UTF-8.
  const std::string escaped =
      TvnExPDFDocument::AddXMPProperty(rdf, Info(vnExPDFDoc::scDublinCore, u"t", u"a<b & 'c' \u00E9\U0001F600"));
  // <, & and ' become entities. é is stored as two UTF-8 bytes, and the surrogate pair for U+1F600
  // as one four-byte sequence.
  EXPECT_NE(std::string::npos,
            escaped.find("<dc:t>a&lt;b &amp; &apos;c&apos; \xC3\xA9\xF0\x9F\x98\x80</dc:t>"))
      << escaped;
  // Names must be XML names without a colon.
  for (const char16_t* bad : {u"", u"1a", u"a:b", u"a b", u"a<b", u"xmlThing", u"-a"})
    EXPECT_THROW(TvnExPDFDocument::AddXMPProperty(rdf, Info(vnExPDFDoc::scDublinCore, bad, u"v")),
                 vnPDFUtils::EPDFException);
  // Names may start with an underscore and contain hyphens, dots, digits and non-ASCII letters.
  // The rejected names include the empty one, a leading digit or hyphen, a colon, a blank, "<" and
  // a leading "xml".
  EXPECT_NO_THROW(TvnExPDFDocument::AddXMPProperty(rdf, Info(vnExPDFDoc::scDublinCore, u"_a-b.c9\u00E9", u"v")));
  // Unpaired surrogates cannot be stored.
  EXPECT_THROW(TvnExPDFDocument::AddXMPProperty(rdf, Info(vnExPDFDoc::scDublinCore, u"t", std::u16string(1, 0xD800))),
               vnPDFUtils::EPDFException);
  // A packet without an rdf:RDF element, or an empty one, takes nothing.
  for (const char* packet : {"<x:xmpmeta></x:xmpmeta>", "<rdf:RDF/>", "<rdf:RDFx>"})
    EXPECT_THROW(TvnExPDFDocument::AddXMPProperty(packet, Info(vnExPDFDoc::scDublinCore, u"t", u"v")),
                 vnPDFUtils::EPDFException)
        << packet;
}

TEST(ExPDFXmp, TheDocumentStoresThePacket) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(pdftest::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                    "<< /Type /Page /Parent 2 0 R >>"}),
                                 ""));
  // A document without metadata stores the same packet that an empty string gives.
  doc.AddCustomPDFInfo(Info(vnExPDFDoc::scDublinCore, u"title", u"Report"));
  EXPECT_EQ(kHead + Description("dc", "http://purl.org/dc/elements/1.1/", "<dc:title>Report</dc:title>") + kTail,
            doc.GetXMLMetaData());
  // A bad name leaves the stored packet as it was.
  const std::string before = doc.GetXMLMetaData();
  // The name check throws before anything is stored, so the packet compared next is unchanged.
  EXPECT_THROW(doc.AddCustomPDFInfo(Info(vnExPDFDoc::scDublinCore, u"a b", u"v")), vnPDFUtils::EPDFException);
  EXPECT_EQ(before, doc.GetXMLMetaData());
  // The setter stores the given text as it stands, even though it lacks an rdf:RDF element.
  doc.SetXMLMetadata("<x:xmpmeta/>");
  EXPECT_EQ("<x:xmpmeta/>", doc.GetXMLMetaData());
}
