// The cleaner-rules dialog, the report window, the about box, the wait
// form and the metadata frame.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include "app/find_open_form.h"
#include "app/form_about.h"
#include "app/form_filename_cleaner_config.h"
#include "app/form_wait.h"
#include "app/frame_met_data.h"
#include "app/frm_report.h"
#include "app/image_filters_dialog.h"
#include "app/user_prompts.h"
#include "foundation/cbz_meta_data.h"
#include "foundation/xml_doc.h"
#include "gui_test_support.h"

namespace {

// Each test gets a QApplication through SetUp, a temporary config folder through the sandbox
// member, and prompts that answer from scripted values; the dialogs receive a pointer to these
// prompts.
class DialogsGuiTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiApplication(); }
  // The rules file does not exist until a dialog writes it, so each test starts from the case with
  // no file.
  QString Rules() const { return sandbox.ConfigDir() + QStringLiteral("/FilenameCleaningConfig.xml"); }
  TGuiSandbox sandbox;
  TFakePrompts prompts;
};

// With no rules file the dialog falls back to its defaults, and pressing OK writes the file even
// though nothing was changed.
TEST_F(DialogsGuiTest, CleanerRulesWithoutAFileStartAllTickedAndSaveAllTrue) {
  TFormFilenameCleanerConfig dialog(nullptr, Rules(), &prompts);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Filename cleaning options"));
  for (QCheckBox* box : {dialog.cbRmDots, dialog.cbRmDashes, dialog.cbRmUnderscores, dialog.cbRmParenthesis})
    EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
  EXPECT_EQ(dialog.lbKeywords->count(), 0);
  EXPECT_FALSE(dialog.btnRemove->isEnabled());
  EXPECT_TRUE(dialog.btnSaveStrings->isHidden());
  dialog.btnOk->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  // The file is read back through the XML helper. Each attribute is read with false as its
  // fallback, so a missing attribute fails the check instead of passing silently.
  IXMLDoc doc = CreateXMLDoc();
  doc->LoadFromFile(Rules());
  IXMLElement config = doc->GetDocumentElement()->SelectSingleNode(QStringLiteral("Config"));
  ASSERT_TRUE(config);
  for (const char* a : {"RemoveDots", "RemoveDashes", "Value"})
    EXPECT_TRUE(config->GetAttributeBool(QLatin1String(a), false)) << a;
}

TEST_F(DialogsGuiTest, CleanerRulesRoundTripWordsAndTheSharedValueAttribute) {
  {
    TFormFilenameCleanerConfig dialog(nullptr, Rules(), &prompts);
    dialog.cbRmDots->setChecked(false);
    // Underscores is set to true and parenthesis to false, but both read back as false. The two
    // boxes write the same "Value" attribute, so only the later write survives.
    dialog.cbRmUnderscores->setChecked(true);
    dialog.cbRmParenthesis->setChecked(false);  // written last: wins
    // The second answer is an empty string. InputQuery still returns true for it, so an empty word
    // is added. The fourth click finds no answers left and gets false.
    prompts.InputAnswers = {QStringLiteral("scan"), QString(), QStringLiteral("repack")};
    dialog.btnAdd->click();
    dialog.btnAdd->click();
    dialog.btnAdd->click();
    dialog.btnAdd->click();  // cancelled: nothing added
    // The three items are "scan", "" and "repack", in the order they were added.
    ASSERT_EQ(dialog.lbKeywords->count(), 3);
    EXPECT_EQ(prompts.InputCaptions.first(), QStringLiteral("Word to remove"));

    // setCurrentRow is not a mouse click, so the click handler is called directly to enable Remove
    // for row 2 ("repack").
    dialog.lbKeywords->setCurrentRow(2);
    dialog.lbKeywordsClick();
    EXPECT_TRUE(dialog.btnRemove->isEnabled());
    dialog.btnRemove->click();
    EXPECT_FALSE(dialog.btnRemove->isEnabled());
    // The inner block ends here, which destroys the dialog before a second dialog reads the file.
    dialog.btnOkClick();
  }
  TFormFilenameCleanerConfig again(nullptr, Rules(), &prompts);
  EXPECT_FALSE(again.cbRmDots->isChecked());
  EXPECT_TRUE(again.cbRmDashes->isChecked());
  EXPECT_FALSE(again.cbRmUnderscores->isChecked());
  EXPECT_FALSE(again.cbRmParenthesis->isChecked());
  // Only "repack" was removed. The empty word is saved and reloaded like any other word.
  ASSERT_EQ(again.lbKeywords->count(), 2);
  EXPECT_EQ(again.lbKeywords->item(0)->text(), QStringLiteral("scan"));
  EXPECT_EQ(again.lbKeywords->item(1)->text(), QString());
  QFile f(Rules());
  f.open(QIODevice::ReadOnly);
  EXPECT_TRUE(f.readAll().contains("<Keyword"));

  // Cancel writes nothing.
  QFile::remove(Rules());
  TFormFilenameCleanerConfig cancelled(nullptr, Rules(), &prompts);
  cancelled.btnCancel->click();
  EXPECT_FALSE(QFile::exists(Rules()));
}

// A language file in the config folder, named after the class with ".ENU.xml", sets each caption
// from the Value attribute of the element named after that control.
TEST_F(DialogsGuiTest, CleanerRulesLanguageFileSetsFiveCaptions) {
  QFile lng(sandbox.ConfigDir() + QStringLiteral("/TFormFilenameCleanerConfig.ENU.xml"));
  lng.open(QIODevice::WriteOnly);
  lng.write("<XmlDoc><cbRmDots Value=\"Dots away\"/><lblKeywords Value=\"Words:\"/></XmlDoc>");
  lng.close();
  TFormFilenameCleanerConfig dialog(nullptr, Rules(), &prompts);
  EXPECT_EQ(dialog.cbRmDots->text(), QStringLiteral("Dots away"));
  EXPECT_EQ(dialog.lblKeywords->text(), QStringLiteral("Words:"));
  EXPECT_EQ(dialog.cbRmDashes->text(), QString());  // missing element: empty caption

  // The save handler writes one element per translated caption. The file it writes therefore holds
  // five elements, although the file it read held only two.
  dialog.btnSaveStringsClick();
  IXMLDoc doc = CreateXMLDoc();
  doc->LoadFromFile(dialog.FLngFile);
  EXPECT_EQ(doc->GetDocumentElement()->GetNbElements(), 5);
}

// The file is cut off inside an element, so the document cannot be parsed and the constructor
// throws.
TEST_F(DialogsGuiTest, CleanerRulesFileThatIsNotXmlRaises) {
  QFile f(Rules());
  f.open(QIODevice::WriteOnly);
  f.write("<XmlDoc><Config");
  f.close();
  EXPECT_ANY_THROW(TFormFilenameCleanerConfig(nullptr, Rules(), &prompts));
}

// The 300-character name checks that long lines are kept whole. The memo joins the names with "\n"
// and adds no trailing newline.
TEST_F(DialogsGuiTest, ReportWindowListsFilesWithoutWrapping) {
  const QString longName = QStringLiteral("/books/") + QString(300, QLatin1Char('x')) + QStringLiteral(".cbz");
  TfrmReport report(nullptr, {longName, QStringLiteral("/books/b.cbz")});
  EXPECT_EQ(report.windowTitle(), QStringLiteral("Report"));
  EXPECT_TRUE(report.Label1->isHidden());
  EXPECT_EQ(report.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_TRUE(report.Memo1->isReadOnly());
  EXPECT_EQ(report.Memo1->toPlainText(), longName + QStringLiteral("\n/books/b.cbz"));
}

TEST_F(DialogsGuiTest, AboutBoxAndWaitForm) {
  TFormAbout about(nullptr, QStringLiteral("stripvault"), QStringLiteral("https://example.org/"),
                   QStringLiteral("Makers 2020-2026"), &prompts);
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
  EXPECT_EQ(about.lblAbout->text(), QStringLiteral("stripvault Version 1.0.0.0 Makers 2020-2026"));
  // The link goes through the prompts' OpenUrl, so the fake records exactly one URL and no browser
  // opens.
  about.lblHyperClick();
  ASSERT_EQ(prompts.OpenedUrls.size(), 1);
  EXPECT_EQ(prompts.OpenedUrls.first(), QUrl(QStringLiteral("https://example.org/")));

  TFormWait wait;
  EXPECT_EQ(wait.Panel1->text(), QStringLiteral("Stopping worker threads ..."));
  EXPECT_TRUE(wait.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(wait.windowFlags() & Qt::WindowStaysOnTopHint);
}

// The first open form of a class or of a class derived from it, in the
// order their windows were made; a form never shown counts too.
TEST_F(DialogsGuiTest, FindOpenFormTakesTheFirstFormOfTheClassOrOfADerivedOne) {
  // This needs every QDialog from earlier tests in the process to be gone already. The stack
  // dialogs in the other tests satisfy this.
  ASSERT_EQ(FindOpenForm<QDialog>(), nullptr);
  auto first = std::make_unique<TFormWait>();
  auto second = std::make_unique<TFormWait>();
  // second is shown before first, so its window exists first. The lookup returns it even though
  // first was constructed earlier.
  second->show();
  first->show();
  EXPECT_EQ(FindOpenForm<TFormWait>(), second.get());
  EXPECT_EQ(FindOpenForm<QDialog>(), second.get());  // a derived class answers for its base
  EXPECT_EQ(FindOpenForm<TfrmReport>(), nullptr);
  // Destroying a form removes it from the lookup, so the answer falls back to the next one, and
  // then to null.
  second.reset();
  EXPECT_EQ(FindOpenForm<TFormWait>(), first.get());
  first.reset();
  EXPECT_EQ(FindOpenForm<TFormWait>(), nullptr);
  // A report with no files that was never shown is still found as a QDialog.
  TfrmReport report(nullptr, {});
  EXPECT_EQ(FindOpenForm<QDialog>(), &report);
}

// The filters dialog shows the parameters a filter has, each with its
// label, and nothing for a filter without any (Negative, Greyscale).
TEST_F(DialogsGuiTest, FiltersDialogShowsOnlyTheParametersAFilterHas) {
  // A small page of a single colour is enough, because only the visibility of the controls is
  // checked.
  QImage page(60, 80, QImage::Format_RGB32);
  page.fill(Qt::darkCyan);
  TImageFiltersDialog dialog(page);
  dialog.show();
  auto* settings = dialog.findChild<QWidget*>(QStringLiteral("grpSettings"));
  ASSERT_NE(settings, nullptr);
  // Each case pairs a filter with how many parameter sliders it shows, from 0 to 2.
  const struct {
    TImageFilter Filter;
    int Shown;
  } cases[] = {{ifBrightnessContrast, 2}, {ifGamma, 1}, {ifInvert, 0}, {ifGreyscale, 0}, {ifSharpen, 1}};
  for (const auto& c : cases) {
    // The row index is taken to be the enum value, so the list must follow the enum's order.
    dialog.lstFilters->setCurrentRow(int(c.Filter));
    const QString name = ImageFilterName(c.Filter);
    EXPECT_EQ(dialog.sldParam1->isVisible(), c.Shown >= 1) << name.toStdString();
    EXPECT_EQ(dialog.sldParam2->isVisible(), c.Shown >= 2) << name.toStdString();
    EXPECT_EQ(settings->isVisible(), c.Shown > 0) << name.toStdString();
    for (const char* label : {"lblParam1", "lblParam2"}) {
      auto* l = dialog.findChild<QLabel*>(QLatin1String(label));
      ASSERT_NE(l, nullptr) << label;
      // A hidden label may have empty text, but a visible one must carry its caption.
      EXPECT_TRUE(!l->isVisible() || !l->text().isEmpty()) << name.toStdString() << " " << label;
    }
  }
}

// A message box of the prompts has room for its title on a title bar, also
// above a message as short as the test's "All files ok.".
TEST_F(DialogsGuiTest, MessageBoxesAreWideEnoughForTheirTitle) {
  // The short text is the case where the box would otherwise size itself to its message alone.
  for (const QString& text : {QStringLiteral("All files ok."), QStringLiteral("Delete \"a.cbz\" ?")}) {
    const auto box = NewMessageBox(nullptr, QMessageBox::Information, text, QMessageBox::Ok);
    box->show();
    EXPECT_EQ(box->windowTitle(), QApplication::applicationName());
    // The width is checked after show, once the layout has sized the box. It must be at least the
    // title's width in pixels plus 160.
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->windowTitle()) + 160) << text.toStdString();
    box->close();
  }
}

TEST_F(DialogsGuiTest, MetadataFrameWritesBoundBoxesBack) {
  TCbzMetaData meta;
  // A minimal ComicInfo document with a series, a publisher and one page entry.
  QByteArray xml =
      "<?xml version=\"1.0\"?><ComicInfo><Series>Blake</Series><Publisher>Old</Publisher>"
      "<Pages><Page Image=\"0\" ImageSize=\"1200\" ImageWidth=\"800\" ImageHeight=\"1100\" Type=\"FrontCover\"/>"
      "</Pages></ComicInfo>";
  // The buffer is opened before Load, and Load takes ownership of it through the unique_ptr.
  auto stream = std::make_unique<QBuffer>();
  stream->setData(xml);
  stream->open(QIODevice::ReadOnly);
  ASSERT_TRUE(meta.Load(std::move(stream))) << meta.LoadError().toStdString();
  TFrameMetData frame;
  // Filling the controls from the metadata does not count as a change, so GetModified stays false.
  frame.Load(&meta);
  EXPECT_FALSE(frame.GetModified());
  EXPECT_EQ(frame.edtTitle->text(), QStringLiteral("Blake"));
  EXPECT_EQ(frame.lvPages->topLevelItemCount(), meta.Pages().Count());
  frame.edtCountry->setText(QStringLiteral("BE"));  // not bound
  EXPECT_FALSE(frame.GetModified());
  // A bound box writes into the metadata object as soon as its text changes, with no separate save
  // step, and it sets the modified flag.
  frame.edtPublisher->setText(QStringLiteral("New"));
  EXPECT_TRUE(frame.GetModified());
  EXPECT_EQ(meta.GetPublisher(), QStringLiteral("New"));
}

}  // namespace
