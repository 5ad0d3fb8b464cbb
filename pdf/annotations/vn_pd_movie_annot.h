#pragma once

#include <string>

#include "pdf/annotations/vn_pd_annot.h"

struct TvnDiamension {
  double Width = 0;
  double Height = 0;
};

enum class TvnMoviePlayMode { mmOnce, mmOpen, mmRepeat, mmPalindrome };

// A movie annotation ("Subtype" "Movie"). Its properties keep the values
// they start with: the dictionary is neither read nor written and the
// setters have no effect. Its Title and Rotate are its own and hide the
// base annotation's.
class TvnPDMovieAnnot : public TvnPDAnnot {
 public:
  TvnPDMovieAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  const std::string& GetTitle() const { return FTitle; }
  void SetTitle(const std::string&) {}
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string&) {}
  TvnDiamension GetAspect() const { return FAspect; }
  void SetAspect(TvnDiamension) {}
  int32_t GetRotate() const { return FRotate; }
  void SetRotate(int32_t) {}
  bool GetHasPoster() const { return FHasPoster; }
  void SetHasPoster(bool) {}
  double GetRate() const { return FRate; }
  void SetRate(double) {}
  double GetVolume() const { return FVolume; }
  void SetVolume(double) {}
  bool GetShowControls() const { return FShowControls; }
  void SetShowControls(bool) {}
  TvnMoviePlayMode GetPlayMode() const { return FPlayMode; }
  void SetPlayMode(TvnMoviePlayMode) {}
  bool GetSynchronous() const { return FSynchronous; }
  void SetSynchronous(bool) {}
  double GetXPos() const { return FXPos; }
  void SetXPos(double) {}
  double GetYPos() const { return FYPos; }
  void SetYPos(double) {}

 private:
  std::string FTitle;
  std::string FFileName;
  TvnDiamension FAspect;
  int32_t FRotate = 0;
  bool FHasPoster = false;
  double FRate = 0;
  double FVolume = 0;
  bool FShowControls = false;
  TvnMoviePlayMode FPlayMode = TvnMoviePlayMode::mmOnce;
  bool FSynchronous = false;
  double FXPos = 0;
  double FYPos = 0;
};
