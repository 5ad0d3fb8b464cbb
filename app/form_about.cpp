/*
 * Builds the about box: a sunken panel holding a centred text label and a link label, above an OK
 * button that accepts the dialog. The constructor lays out the widgets and then calls FormCreate,
 * which fills the title, the name and version line and the minimum width. Clicking the link goes
 * to lblHyperClick, which hands the stored URL to the prompts object.
 */
#include "app/form_about.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/user_prompts.h"
#include "foundation/software_version.h"
#include "foundation/ui_strings.h"

TFormAbout::TFormAbout(QWidget* Owner, const QString& AppName, const QString& Url, const QString& Years,
                       IUserPrompts* Prompts)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FAppName(AppName),
      FUrl(Url),
      FYEars(Years),
      FPrompts(Prompts) {
  setObjectName(QStringLiteral("FormAbout"));
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* inner = new QVBoxLayout(panel);
  lblAbout = new QLabel(panel);
  lblAbout->setObjectName(QStringLiteral("lblAbout"));
  lblAbout->setAlignment(Qt::AlignHCenter);
  lblHyper = new QLabel(panel);
  lblHyper->setObjectName(QStringLiteral("lblHyper"));
  lblHyper->setAlignment(Qt::AlignHCenter);
  // The link's own target is never used: the linkActivated handler ignores it and lblHyperClick
  // opens FUrl instead.
  lblHyper->setText(QStringLiteral("<a href=\"#\">Web Site</a>"));
  lblHyper->setCursor(Qt::PointingHandCursor);
  connect(lblHyper, &QLabel::linkActivated, this, [this] { lblHyperClick(); });
  inner->addWidget(lblAbout);
  inner->addWidget(lblHyper);
  layout->addWidget(panel);
  Button1 = new QPushButton(QStringLiteral("Ok"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // The equal stretches on both sides keep the button centred at any width.
  buttons->addWidget(Button1);  // centred between the two stretches
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // FormCreate writes into lblAbout, so it has to run after the labels exist.
  FormCreate();
}

void TFormAbout::FormCreate() {
  setWindowTitle(SAbout);
  const QString version = SoftwareVersionFromFile(QCoreApplication::applicationFilePath())->ToString();
  // Fills the line as the name, the word Version, the version text and the years, separated by
  // single spaces.
  lblAbout->setText(QStringLiteral("%1 Version %2 %3").arg(FAppName, version, FYEars));
  setMinimumWidth(311);
}

void TFormAbout::lblHyperClick() {
  // Does nothing without a prompts object or with an empty URL.
  if (FPrompts && !FUrl.isEmpty()) FPrompts->OpenUrl(QUrl(FUrl));
}
