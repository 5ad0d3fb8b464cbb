/*
 * Keeps the default CTM and its inverse for mapping points between user and device space, and
 * replays the full graphics state to a device through its virtual update slots.
 */
#include "pdf/graphics/vn_pd_export_device.h"

void TvnPDExportDevice::SetDefaultCTM(const TvnPDMatrix& AMatrix) {
  if (!FDefaultCTM) {
    FDefaultCTM = std::make_unique<TvnPDMatrix>();
    FDefaultInverseCTM = std::make_unique<TvnPDMatrix>();
  }
  FDefaultCTM->Assign(AMatrix);
  const TvnPDMatrix& m = *FDefaultCTM;
  const double det = m.M11() * m.M22() - m.M12() * m.M21();
  // The CTM has already been replaced here, so after a singular matrix the stored inverse belongs
  // to an earlier matrix.
  if (det == 0) return;  // no inverse: the previous one stays
  // For example, a scale of 2 with Dx 10 gives det 4, and the inverse is a scale of 0.5 with Dx
  // -5.
  const double x = 1 / det;
  FDefaultInverseCTM->SetValues(m.M22() * x, -m.M12() * x, -m.M21() * x, m.M11() * x,
                                (m.M21() * m.Dy() - m.M22() * m.Dx()) * x, (m.M12() * m.Dx() - m.M11() * m.Dy()) * x);
}

void TvnPDExportDevice::ConvertDevToUser(double ADx, double ADy, double& AUx, double& AUy) const {
  if (!FDefaultInverseCTM) {
    AUx = ADx;
    AUy = ADy;
    return;
  }
  FDefaultInverseCTM->Transform(ADx, ADy, AUx, AUy);
}

void TvnPDExportDevice::ConvertUserToDev(double AUx, double AUy, double& ADx, double& ADy) const {
  if (!FDefaultCTM) {
    // Without a CTM, the point passes through unchanged apart from the half-pixel shift.
    ADx = AUx + 0.5;
    ADy = AUy + 0.5;
    return;
  }
  FDefaultCTM->Transform(AUx, AUy, ADx, ADy);
  ADx += 0.5;
  ADy += 0.5;
}

void TvnPDExportDevice::UpdateAll(TvnPDState* AState) {
  UpdateLineDash(AState);
  UpdateFlatness(AState);
  UpdateLineJoin(AState);
  UpdateLineCap(AState);
  UpdateMiterLimit(AState);
  UpdateLineWidth(AState);
  UpdateStrokeAdjust(AState);
  UpdateFillColorSpace(AState);
  UpdateFillColor(AState);
  UpdateStrokeColorSpace(AState);
  UpdateStrokeColor(AState);
  UpdateBlendMode(AState);
  UpdateFillOpacity(AState);
  UpdateStrokeOpacity(AState);
  UpdateFillOverPrint(AState);
  UpdateStrokeOverPrint(AState);
  UpdateTransfer(AState);
}
