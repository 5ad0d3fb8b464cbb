/*
 * Paints a white page rectangle on a cairo target, then copies a rendered page's surface into it,
 * turned by a count of quarter turns and stretched to fill it. Each step works under a saved
 * canvas state with the identity matrix, so the target's own transform never applies.
 */
#include "pdf/content/vn_render_playback.h"

#include <cmath>

void PaintPageBackground(TvnCanvas& ATarget, int AWidth, int AHeight) {
  if (AWidth <= 0 || AHeight <= 0) return;
  cairo_t* cr = ATarget.Context();
  ATarget.Save();
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, AWidth, AHeight);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  ATarget.Check("page background");
  ATarget.Restore();
}

void PlayRenderedPage(const TvnCanvas* APage, TvnCanvas& ATarget, int AWidth, int AHeight, int ARotation) {
  if (!APage || AWidth <= 0 || AHeight <= 0) return;
  PaintPageBackground(ATarget, AWidth, AHeight);
  cairo_t* cr = ATarget.Context();
  ATarget.Save();
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  int quarter;
  switch (ARotation) {
    case 0: quarter = 0; break;
    case 90: case -270: quarter = 1; break;
    case 180: case -180: quarter = 2; break;
    case 270: case -90: quarter = 3; break;
    default: quarter = -1;
  }
  if (quarter >= 0) {
    double w = APage->Width(), h = APage->Height();
    // The turned picture's size.
    double tw = (quarter % 2) ? h : w, th = (quarter % 2) ? w : h;
    cairo_rectangle(cr, 0, 0, AWidth, AHeight);
    cairo_clip(cr);
    // Cairo applies these steps to a page point in reverse: rotate first, then translate back into
    // positive coordinates, then scale. For quarter 1 with w 600 and h 800, (x, y) becomes (800 -
    // y, x), filling 0..800 by 0..600, and a 400 by 300 target scales both axes by 0.5.
    cairo_scale(cr, AWidth / tw, AHeight / th);
    switch (quarter) {
      case 1: cairo_translate(cr, h, 0); break;
      case 2: cairo_translate(cr, w, h); break;
      case 3: cairo_translate(cr, 0, w); break;
      default: break;
    }
    cairo_rotate(cr, quarter * M_PI / 2);
    cairo_set_source_surface(cr, APage->Surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    ATarget.Check("page playback");
  }
  ATarget.Restore();
}
