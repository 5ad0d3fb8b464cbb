/*
 * The filters dialog lists the filters beside the original and a preview, with a settings group of
 * up to two sliders and OK and Cancel. Previews run on FSmall, a copy no larger than 480 pixels on
 * its longest side, while Result applies the chosen filter to the full FSource only when called.
 * Choosing a filter (FilterChanged) resets the sliders to that filter's range and neutral value
 * and makes one preview; each slider move remakes the preview, and ShowImages fits both images
 * into their labels again on every resize.
 */
#include "app/image_filters_dialog.h"

#include <initializer_list>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QSlider>
#include <QVBoxLayout>

namespace {
// E.g. a 1600 by 1200 image is previewed at 480 by 360.
constexpr int kPreviewSide = 480;  // longest side of the preview copy

QLabel* ImageLabel(QWidget* Parent) {
  auto* l = new QLabel(Parent);
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumSize(160, 160);
  l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  return l;
}
}  // namespace

TImageFiltersDialog::TImageFiltersDialog(const QImage& Source, QWidget* Parent) : QDialog(Parent), FSource(Source) {
  setObjectName(QStringLiteral("ImageFiltersDialog"));
  setWindowTitle(QStringLiteral("Filters"));
  setSizeGripEnabled(true);
  FSmall = FSource.width() > kPreviewSide || FSource.height() > kPreviewSide
               ? FSource.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
               : FSource;

  lstFilters = new QListWidget(this);
  lstFilters->setObjectName(QStringLiteral("lstFilters"));
  for (int i = 0; i < kImageFilterCount; ++i) lstFilters->addItem(ImageFilterName(TImageFilter(i)));
  // The extra 24 pixels leave room beyond the widest name.
  lstFilters->setMaximumWidth(lstFilters->sizeHintForColumn(0) + 24);

  auto* params = FParams = new QGroupBox(QStringLiteral("Settings"), this);
  params->setObjectName(QStringLiteral("grpSettings"));
  auto* grid = new QGridLayout(params);
  FLabel1 = new QLabel(params);
  FLabel2 = new QLabel(params);
  sldParam1 = new QSlider(Qt::Horizontal, params);
  sldParam2 = new QSlider(Qt::Horizontal, params);
  FLabel1->setObjectName(QStringLiteral("lblParam1"));
  FLabel2->setObjectName(QStringLiteral("lblParam2"));
  sldParam1->setObjectName(QStringLiteral("sldParam1"));
  sldParam2->setObjectName(QStringLiteral("sldParam2"));
  FValue1 = new QLabel(params);
  FValue2 = new QLabel(params);
  // Sized for a value such as -180, so the slider keeps its width as the number changes.
  FValue1->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-0000")));
  FValue2->setMinimumWidth(FValue1->minimumWidth());
  grid->addWidget(FLabel1, 0, 0);
  grid->addWidget(sldParam1, 0, 1);
  grid->addWidget(FValue1, 0, 2);
  grid->addWidget(FLabel2, 1, 0);
  grid->addWidget(sldParam2, 1, 1);
  grid->addWidget(FValue2, 1, 2);
  grid->setColumnStretch(1, 1);

  FOriginal = ImageLabel(this);
  FFiltered = ImageLabel(this);
  auto* images = new QHBoxLayout();
  auto* leftBox = new QVBoxLayout();
  leftBox->addWidget(new QLabel(QStringLiteral("Original"), this));
  leftBox->addWidget(FOriginal, 1);
  auto* rightBox = new QVBoxLayout();
  rightBox->addWidget(new QLabel(QStringLiteral("Preview"), this));
  rightBox->addWidget(FFiltered, 1);
  images->addLayout(leftBox, 1);
  images->addLayout(rightBox, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* side = new QVBoxLayout();
  side->addWidget(lstFilters, 1);
  auto* top = new QHBoxLayout();
  top->addLayout(side);
  auto* main = new QVBoxLayout();
  main->addLayout(images, 1);
  main->addWidget(params);
  top->addLayout(main, 1);
  auto* root = new QVBoxLayout(this);
  root->addLayout(top, 1);
  root->addWidget(buttons);

  connect(lstFilters, &QListWidget::currentRowChanged, this, [this] { FilterChanged(); });
  connect(sldParam1, &QSlider::valueChanged, this, [this] { UpdatePreview(); });
  connect(sldParam2, &QSlider::valueChanged, this, [this] { UpdatePreview(); });
  // Moving from no row to row 0 emits currentRowChanged, so FilterChanged sets up the sliders and
  // the first preview; the connections above must already exist.
  lstFilters->setCurrentRow(0);
  resize(800, 560);
}

// No current row (-1) is treated as the first filter.
TImageFilter TImageFiltersDialog::Filter() const { return TImageFilter(std::max(0, lstFilters->currentRow())); }
int TImageFiltersDialog::Param1() const { return sldParam1->value(); }
int TImageFiltersDialog::Param2() const { return sldParam2->value(); }

void TImageFiltersDialog::SetFilter(TImageFilter Filter, int Param1, int Param2) {
  // The row is set first because a filter change resets both sliders to their neutral values;
  // values outside a slider's range are clamped by QSlider, so a missing second parameter stays 0.
  lstFilters->setCurrentRow(int(Filter));
  sldParam1->setValue(Param1);
  sldParam2->setValue(Param2);
}

// Only the parameters the filter has are shown, each with its label; a
// filter without any (greyscale, negative) shows no settings at all.
void TImageFiltersDialog::FilterChanged() {
  const TImageFilter f = Filter();
  QLabel* labels[] = {FLabel1, FLabel2};
  QLabel* values[] = {FValue1, FValue2};
  QSlider* sliders[] = {sldParam1, sldParam2};
  bool any = false;
  for (int i = 0; i < 2; ++i) {
    const TFilterParam p = ImageFilterParam(f, i + 1);
    const bool used = !p.Label.isEmpty();
    any = any || used;
    // With signals blocked, the range and value changes make no preview of their own; the single
    // UpdatePreview at the end makes it.
    QSignalBlocker block(sliders[i]);
    sliders[i]->setRange(p.Min, p.Max);
    sliders[i]->setValue(p.Neutral);
    labels[i]->setText(p.Label);
    for (QWidget* w : std::initializer_list<QWidget*>{labels[i], sliders[i], values[i]}) w->setHidden(!used);
  }
  FParams->setHidden(!any);
  UpdatePreview();
}

void TImageFiltersDialog::UpdatePreview() {
  // A hidden slider shows no number.
  FValue1->setText(sldParam1->isHidden() ? QString() : QString::number(sldParam1->value()));
  FValue2->setText(sldParam2->isHidden() ? QString() : QString::number(sldParam2->value()));
  FPreview = ApplyImageFilter(FSmall, Filter(), Param1(), Param2());
  ShowImages();
}

void TImageFiltersDialog::ShowImages() {
  auto show = [](QLabel* Label, const QImage& Image) {
    if (Image.isNull()) return;
    // boundedTo keeps a small image from being enlarged beyond its own size.
    const QSize box = Label->contentsRect().size().boundedTo(Image.size());
    Label->setPixmap(QPixmap::fromImage(Image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  };
  show(FOriginal, FSmall);
  show(FFiltered, FPreview);
}

void TImageFiltersDialog::resizeEvent(QResizeEvent* event) {
  // The labels have new sizes, so both images are scaled again.
  QDialog::resizeEvent(event);
  ShowImages();
}

// Recomputed on the full-size source, not taken from the preview.
QImage TImageFiltersDialog::Result() const { return ApplyImageFilter(FSource, Filter(), Param1(), Param2()); }
