/*
 * Feeds hostile XML to the document loader and checks that each input is refused. A refusal means
 * an EXmlError whose message holds an expected fragment, a document left empty, and a finish
 * within one second. A parameterised suite supplies nine inputs built by small generators: chained
 * entities, many references to one large entity, external, parameter and unparsed entities, mutual
 * recursion and deep nesting. Separate tests check that ordinary entities and nesting up to
 * kMaxXmlDepth still load. They also check that a file one byte over kMaxXmlInputBytes is refused,
 * and that a device whose stream never ends is cut off.
 */
#include <chrono>

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/xml_doc.h"
#include "foundation/xml_errors.h"
#include "foundation/xml_limits.h"

// Untrusted XML (metadata inside downloaded books, language files) must be
// refused quickly with a clear message, never expanded or recursed into.

namespace {

// Builds entities lol1 to lol9, each holding ten references to the level below, with lol1 pointing
// at the plain lol. The single &lol9; in the body would expand to 10^9 copies of "lol", about
// 3,000,000,000 bytes from a few hundred bytes of input.
QByteArray BillionLaughs() {
  QByteArray x = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    x += "<!ENTITY lol" + QByteArray::number(i) + " \"";
    // Level 1 refers to the unnumbered lol, so i == 1 appends an empty suffix; every other level i
    // refers to lol(i - 1).
    for (int j = 0; j < 10; ++j) x += "&lol" + (i == 1 ? QByteArray() : QByteArray::number(i - 1)) + ";";
    x += "\">\n";
  }
  x += "]>\n<lolz>&lol9;</lolz>\n";
  return x;
}

// Entities that each stay under the per-entity cap but are referenced many
// times (the quadratic blow-up).
QByteArray QuadraticBlowUp() {
  // The 4000-byte entity referenced 20000 times in one attribute would expand to 80,000,000 bytes
  // (4000 × 20000), while the input is only about 104,000 bytes.
  QByteArray x = "<!DOCTYPE r [<!ENTITY big \"" + QByteArray(4000, 'x') + "\">]><r a=\"";
  for (int i = 0; i < 20000; ++i) x += "&big;";
  x += "\"/>";
  return x;
}

// Nests aDepth <a> elements and closes them all; Deep(2) gives <a><a></a></a>, and the length is 7
// × aDepth bytes.
QByteArray Deep(int aDepth) {
  QByteArray x;
  for (int i = 0; i < aDepth; ++i) x += "<a>";
  for (int i = 0; i < aDepth; ++i) x += "</a>";
  return x;
}

struct HostileCase {
  const char* name;
  QByteArray xml;
  const char* message;  // a part of the error's text
};

class XmlHostile : public ::testing::TestWithParam<HostileCase> {};

}  // namespace

TEST_P(XmlHostile, RefusedQuicklyWithClearError) {
  const HostileCase& c = GetParam();
  // Timing starts before the document is created, so setup counts toward the one-second limit.
  const auto start = std::chrono::steady_clock::now();
  IXMLDoc doc = CreateXMLDoc();
  QBuffer buffer;
  buffer.setData(c.xml);
  buffer.open(QIODevice::ReadOnly);
  try {
    doc->LoadFromStream(buffer);
    // A load that returns without throwing is itself a failure.
    ADD_FAILURE() << "accepted: " << c.name;
  } catch (const EXmlError& e) {
    EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.message))) << e.Message().toStdString();
  }
  // Checked after the catch, so a loader that throws but leaves a half-built tree still fails.
  EXPECT_TRUE(doc->GetIsEmpty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, XmlHostile,
    ::testing::Values(
        HostileCase{"billion_laughs", BillionLaughs(), "expands to more than"},
        HostileCase{"quadratic", QuadraticBlowUp(), "Entity expansion could exceed"},
        HostileCase{"external_system",
                    "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]><r>&ext;</r>",
                    "External entity \"ext\" refused"},
        HostileCase{"external_public",
                    "<!DOCTYPE r [<!ENTITY ext PUBLIC \"-//x//y\" \"http://example.invalid/x\">]><r>&ext;</r>",
                    "External entity"},
        HostileCase{"external_parameter",
                    "<!DOCTYPE r [<!ENTITY % pe SYSTEM \"file:///etc/passwd\"> %pe;]><r/>", "External entity"},
        HostileCase{"parameter_laughs",
                    "<!DOCTYPE r [<!ENTITY % a \"lol\"><!ENTITY % b \"%a;%a;%a;%a;\"><!ENTITY c \"%b;\">]><r>&c;</r>",
                    "line 1"},
        HostileCase{"unparsed_entity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"x\" NDATA gif>]><r/>", "External entity"},
        HostileCase{"recursive", "<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><r>&a;</r>", "refers to itself"},
        HostileCase{"deep_10000", Deep(10000), "nested deeper than 256"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(XmlHostileLimits, OrdinaryEntitiesAndDepthStillRead) {
  IXMLDoc doc = CreateXMLDoc();
  // The &amp; inside the entity value and the character reference &#65; must still resolve, in
  // element text and in an attribute value alike.
  doc->SetAsString(QStringLiteral("<!DOCTYPE r [<!ENTITY co \"Comics &amp; Co\">]><r n=\"&co;\">&co; &#65;</r>"));
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), QStringLiteral("Comics & Co A"));
  EXPECT_EQ(doc->GetDocumentElement()->GetAttribute(QStringLiteral("n")), QStringLiteral("Comics & Co"));
  // Exactly kMaxXmlDepth levels must load and one more must throw, which pins the limit at its
  // boundary.
  doc->SetAsString(QString::fromLatin1(Deep(kMaxXmlDepth)));
  EXPECT_FALSE(doc->GetIsEmpty());
  EXPECT_THROW(doc->SetAsString(QString::fromLatin1(Deep(kMaxXmlDepth + 1))), EXmlError);
}

TEST(XmlHostileLimits, OversizedInputRefusedBeforeParsing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.xml"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content is all zeros and never parsed; one byte over the limit is enough for
    // LoadFromFile to refuse by size.
    ASSERT_TRUE(f.resize(kMaxXmlInputBytes + 1));  // sparse: no disk used
  }
  IXMLDoc doc = CreateXMLDoc();
  try {
    doc->LoadFromFile(path);
    ADD_FAILURE();
  } catch (const EXmlError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("larger than"))) << e.Message().toStdString();
  }
}

namespace {

// A stream that never ends.
class EndlessDevice : public QIODevice {
 public:
  // Being sequential, the device offers no size that could be checked before reading, so only a
  // count of bytes read can stop the loader.
  bool isSequential() const override { return true; }

 protected:
  // Fills every requested byte with '<' and never returns 0 or -1, so end of stream never comes.
  qint64 readData(char* aData, qint64 aMaxSize) override {
    std::fill(aData, aData + aMaxSize, '<');
    return aMaxSize;
  }
  qint64 writeData(const char*, qint64) override { return -1; }
};

}  // namespace

TEST(XmlHostileLimits, EndlessStreamIsCutOff) {
  EndlessDevice device;
  // Unbuffered sends each read straight to readData instead of through a QIODevice buffer.
  device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  IXMLDoc doc = CreateXMLDoc();
  EXPECT_THROW(doc->LoadFromStream(device), EXmlError);
}
