// File attachment, sound, movie, screen and pop-up annotations.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_file_attachment_annot.h"
#include "pdf/annotations/vn_pd_movie_annot.h"
#include "pdf/annotations/vn_pd_pop_up_annot.h"
#include "pdf/annotations/vn_pd_screen_annot.h"
#include "pdf/annotations/vn_pd_sound_annot.h"
#include "pdf/objects/vn_base_stream.h"
#include "tests/pdf/annotations/annot_test_util.h"

using annottest::As;
using annottest::Make;

namespace {

// Object 5: a file reference embedding object 6, a stream of ABytes.
std::vector<std::string> Embedded(const std::string& ABytes) {
  // /Length is taken from the byte count, so the stream holds exactly ABytes; for example "first
  // file" gives /Length 10, the count SaveToStream answers below.
  return {"<< /Type /Filespec /F (a.txt) /EF << /F 6 0 R >> >>",
          "<< /Length " + std::to_string(ABytes.size()) + " >>\nstream\n" + ABytes + "\nendstream"};
}

}  // namespace

TEST(FileAttachmentAnnot, SaveToStreamAppendsInOrder) {
  auto first = Make("<< /Subtype /FileAttachment /FS 5 0 R >>", true, Embedded("first file"));
  auto second = Make("<< /Subtype /FileAttachment /FS 5 0 R >>", true, Embedded("2nd"));
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  // Each call answers its own stream's length, 10 and then 3, and starts where the previous write
  // ended, so the buffer holds both files in call order.
  EXPECT_EQ(As<TvnPDFileAttachmentAnnot>(first)->SaveToStream(out.get()), 10u);
  EXPECT_EQ(As<TvnPDFileAttachmentAnnot>(second)->SaveToStream(out.get()), 3u);
  EXPECT_EQ(out->GetMemStore()->Data(), "first file2nd");
  // Written at the position: the bytes after the written ones stay.
  RefPtr<TvnMemoryStream> over = TvnMemoryStream::Create("0123456789ABCDEF");
  // soBeginning makes 2 an absolute offset; writing "2nd" there replaces "234" and leaves the
  // other bytes, so the length stays 16.
  over->SetPosition(2, soBeginning);
  As<TvnPDFileAttachmentAnnot>(second)->SaveToStream(over.get());
  EXPECT_EQ(over->GetMemStore()->Data(), "012nd56789ABCDEF");
}

TEST(FileAttachmentAnnot, NothingToSave) {
  // None of these reaches an embedded stream through /FS, /EF and /F: /FS is missing, a plain
  // string, a dictionary without /EF, a dictionary whose /EF /F is a number rather than a
  // reference, or a bare number.
  const std::vector<std::string> cases = {
      "<< /Subtype /FileAttachment >>",
      "<< /Subtype /FileAttachment /FS (plain.txt) >>",
      "<< /Subtype /FileAttachment /FS << /F (x) >> >>",
      "<< /Subtype /FileAttachment /FS << /F (x) /EF << /F 3 >> >> >>",
      "<< /Subtype /FileAttachment /FS 12 >>",
  };
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    auto m = Make(c);
    RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create("keep");
    // When nothing is saved the call answers 0 and the stream keeps its earlier content "keep".
    EXPECT_EQ(As<TvnPDFileAttachmentAnnot>(m)->SaveToStream(out.get()), 0u);
    EXPECT_EQ(out->GetMemStore()->Data(), "keep");
  }
  // An annotation made with the default constructor has no file specification either, and also
  // answers 0.
  TvnPDFileAttachmentAnnot fresh;
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  EXPECT_EQ(fresh.SaveToStream(out.get()), 0u);
}

TEST(FileAttachmentAnnot, FileName) {
  auto plain = Make("<< /Subtype /FileAttachment /FS (plain.txt) >>");
  // A string /FS is itself the file name; with a dictionary /FS the name comes from its /F entry,
  // "a.txt" here.
  EXPECT_EQ(As<TvnPDFileAttachmentAnnot>(plain)->GetFileName(), "plain.txt");
  auto dict = Make("<< /Subtype /FileAttachment /FS 5 0 R >>", true, Embedded("x"));
  auto* a = As<TvnPDFileAttachmentAnnot>(dict);
  EXPECT_EQ(a->GetFileName(), "a.txt");
  a->SetFileName("b.txt");
  EXPECT_EQ(a->GetFileName(), "b.txt");
  // Without /FS the name reads as empty, yet SetFileName still changes what GetFileName answers.
  auto none = Make("<< /Subtype /FileAttachment >>");
  EXPECT_EQ(As<TvnPDFileAttachmentAnnot>(none)->GetFileName(), "");
  As<TvnPDFileAttachmentAnnot>(none)->SetFileName("c.txt");
  EXPECT_EQ(As<TvnPDFileAttachmentAnnot>(none)->GetFileName(), "c.txt");
}

TEST(FileAttachmentAnnot, AuthorSubjectIcon) {
  auto m = Make("<< /Subtype /FileAttachment /T (Ann) /Subj (S) /Name /Tag >>");
  auto* a = As<TvnPDFileAttachmentAnnot>(m);
  EXPECT_EQ(a->GetAuthor(), "Ann");
  // The author is written at every set, also after it was read.
  a->SetAuthor("Bob");
  // Entry gives the written form of a key in the annotation dictionary; where /T already existed
  // an ASCII author is written as a literal string.
  EXPECT_EQ(m.Entry("T"), "(Bob)");
  a->SetAuthor("Cy");
  EXPECT_EQ(m.Entry("T"), "(Cy)");
  EXPECT_EQ(a->GetAuthor(), "Cy");
  // Subject and attachment name are held only.
  EXPECT_EQ(a->GetSubject(), "S");
  a->SetSubject("New");
  a->SetAttachmentName("n");
  // /Subj still holds its loaded "(S)" after SetSubject, while GetSubject answers the new value.
  EXPECT_EQ(m.Entry("Subj"), "(S)");
  EXPECT_EQ(a->GetSubject(), "New");
  EXPECT_EQ(a->GetAttachmentIcon(), TvnFileAttachmentIcon::faTag);
  a->SetAttachmentIcon(TvnFileAttachmentIcon::faPaperclip);
  // Setting the icon rewrites /Name as a PDF name.
  EXPECT_EQ(m.Entry("Name"), "/Paperclip");
  auto fresh = Make("<< /Subtype /FileAttachment /Name /Unknown >>");
  auto* f = As<TvnPDFileAttachmentAnnot>(fresh);
  // /Name /Unknown matches no icon and reads as faGraph.
  EXPECT_EQ(f->GetAttachmentIcon(), TvnFileAttachmentIcon::faGraph);
  f->SetAuthor("Dee");
  // Here /T was missing when the annotation was loaded, and the author is written as a hex string:
  // FEFF followed by UTF-16BE for "Dee".
  EXPECT_EQ(fresh.Entry("T"), "<FEFF004400650065>");
  EXPECT_EQ(f->GetAuthor(), "Dee");
  TvnPDFileAttachmentAnnot made;
  // A fresh annotation starts with the push-pin icon and a DeviceRGB icon colour whose first
  // component is 1.
  EXPECT_EQ(made.GetAttachmentIcon(), TvnFileAttachmentIcon::faPushPin);
  EXPECT_EQ(made.GetIconColor().ColorSpace, TvnPDColorSpaceType::DeviceRGB);
  EXPECT_EQ(made.GetIconColor().Value[0], 1.0);
  EXPECT_EQ(made.GetAnnotType(), TvnPDAnnotType::annotFileAttachment);
}

TEST(FileAttachmentAnnot, IconColor) {
  auto m = Make("<< /Subtype /FileAttachment /C [0 1 0] >>");
  auto* a = As<TvnPDFileAttachmentAnnot>(m);
  EXPECT_EQ(a->GetIconColor().Value[1], 1);
  a->SetIconColor({TvnPDColorSpaceType::DeviceRGB, {0.5, 0, 1, 0}});
  // For DeviceRGB only three components go into /C, so the fourth value is dropped; 0.5 is written
  // without trailing zeros.
  EXPECT_EQ(m.Entry("C"), "[ 0.5 0 1 ]");
  // Short: no index error; the array grows on writing.
  auto shortC = Make("<< /Subtype /FileAttachment /C [0.5] >>");
  // A one-element /C still gives its first component.
  EXPECT_EQ(As<TvnPDFileAttachmentAnnot>(shortC)->GetIconColor().Value[0], 0.5);
  As<TvnPDFileAttachmentAnnot>(shortC)->SetIconColor({TvnPDColorSpaceType::DeviceRGB, {1, 1, 1, 0}});
  EXPECT_EQ(shortC.Entry("C"), "[ 1 1 1 ]");
  // Without "C" the value is held only.
  auto none = Make("<< /Subtype /FileAttachment >>");
  As<TvnPDFileAttachmentAnnot>(none)->SetIconColor({TvnPDColorSpaceType::DeviceRGB, {1, 1, 1, 0}});
  // Entry answers an empty string for a key that is absent.
  EXPECT_EQ(none.Entry("C"), "");
}

TEST(MultimediaAnnots, KeepTheirStartValues) {
  // The /Sound values (/R 44100, /C 2, /B 16) and the icon /Mic are not read, and neither is the
  // 8000 set below: every getter answers its default.
  auto sound = Make("<< /Subtype /Sound /Sound << /R 44100 /C 2 /B 16 /E /Signed >> /Name /Mic >>");
  auto* s = As<TvnPDSoundAnnot>(sound);
  s->SetSampleRate(8000);
  EXPECT_EQ(s->GetSampleRate(), 0);
  EXPECT_EQ(s->GetNoOfSoundChannels(), 0);
  EXPECT_EQ(s->GetNoOfBitsPerSample(), 0);
  EXPECT_EQ(s->GetSoundEncoding(), TvnSoundEncoding::seRaw);
  EXPECT_EQ(s->GetIconName(), TvnSoundAnnotIcon::siSpeaker);
  EXPECT_EQ(s->GetSoundStream(), nullptr);
  auto movie = Make("<< /Subtype /Movie /T (Clip) /Movie << /F (m.mov) /Rotate 90 >> /Rotate 90 >>");
  auto* mv = As<TvnPDMovieAnnot>(movie);
  mv->SetTitle("x");
  EXPECT_EQ(mv->GetTitle(), "");
  EXPECT_EQ(mv->GetFileName(), "");
  EXPECT_EQ(mv->GetRotate(), 0);
  // The cast reaches the base class's rotation, read from the annotation's /Rotate as 90, while
  // the movie class's GetRotate answers 0.
  EXPECT_EQ(static_cast<TvnPDAnnot*>(mv)->GetRotate(), 90);  // the base's own property
  EXPECT_FALSE(mv->GetShowControls());
  EXPECT_EQ(mv->GetPlayMode(), TvnMoviePlayMode::mmOnce);
  auto popup = Make("<< /Subtype /Popup /Open true /Parent 3 0 R >>");
  auto* p = As<TvnPDPopUpAnnot>(popup);
  // /Open true and /Parent are not taken over: the pop-up reads as closed and without a parent.
  EXPECT_FALSE(p->GetIsOpen());
  EXPECT_EQ(p->GetParent(), nullptr);
  auto screen = Make("<< /Subtype /Screen >>");
  ASSERT_NE(As<TvnPDScreenAnnot>(screen), nullptr);
  // The annotation type follows the /Subtype /Screen given to Make.
  EXPECT_EQ(screen.Get()->GetAnnotType(), TvnPDAnnotType::annotScreen);
}
