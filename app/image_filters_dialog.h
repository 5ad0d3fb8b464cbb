#pragma once

// The filters dialog: a list of image filters with their parameters and a
// live preview of the page beside the original. Result() is the whole page
// with the chosen filter applied.
//
// Main thread only.

#include <QDialog>
#include <QImage>

#include "app/image_filters.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QSlider;

class TImageFiltersDialog : public QDialog {
 public:
  explicit TImageFiltersDialog(const QImage& Source, QWidget* Parent = nullptr);

  // Chooses a filter and its parameters as the user would.
  void SetFilter(TImageFilter Filter, int Param1, int Param2);
  TImageFilter Filter() const;
  int Param1() const;
  int Param2() const;
  // The preview as shown (a reduced copy of the page).
  const QImage& Preview() const { return FPreview; }
  // The whole page with the filter applied.
  QImage Result() const;

  QListWidget* lstFilters = nullptr;
  QSlider* sldParam1 = nullptr;
  QSlider* sldParam2 = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FilterChanged();
  void UpdatePreview();
  void ShowImages();

  QImage FSource;
  QImage FSmall;    // the page reduced for the preview
  QImage FPreview;  // FSmall filtered
  QLabel* FOriginal = nullptr;
  QLabel* FFiltered = nullptr;
  QGroupBox* FParams = nullptr;  // the parameters' sliders
  QLabel* FLabel1 = nullptr;
  QLabel* FLabel2 = nullptr;
  QLabel* FValue1 = nullptr;
  QLabel* FValue2 = nullptr;
};
