#pragma once

#include "pdf/annotations/vn_pd_annot.h"

class TvnStream;

enum class TvnSoundAnnotIcon { siSpeaker, siMic };
enum class TvnSoundEncoding { seRaw, seSigned, semuLaw, seALaw };

// A sound annotation ("Subtype" "Sound"). Its properties keep the values
// they start with: the dictionary is neither read nor written and the
// setters have no effect.
class TvnPDSoundAnnot : public TvnPDAnnot {
 public:
  TvnPDSoundAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  TvnStream* GetSoundStream() const { return FSoundStream; }
  void SetSoundStream(TvnStream*) {}
  TvnSoundAnnotIcon GetIconName() const { return FIconName; }
  void SetIconName(TvnSoundAnnotIcon) {}
  double GetSampleRate() const { return FSamplingRate; }
  void SetSampleRate(double) {}
  int32_t GetNoOfSoundChannels() const { return FNoOfSoundChannels; }
  void SetNoOfSoundChannels(int32_t) {}
  int32_t GetNoOfBitsPerSample() const { return FNoOfBitsPerSample; }
  void SetNoOfBitsPerSample(int32_t) {}
  TvnSoundEncoding GetSoundEncoding() const { return FSoundEncoding; }
  void SetSoundEncoding(TvnSoundEncoding) {}

 private:
  TvnStream* FSoundStream = nullptr;  // never set
  TvnSoundAnnotIcon FIconName = TvnSoundAnnotIcon::siSpeaker;
  double FSamplingRate = 0;
  int32_t FNoOfSoundChannels = 0;
  int32_t FNoOfBitsPerSample = 0;
  TvnSoundEncoding FSoundEncoding = TvnSoundEncoding::seRaw;
};
