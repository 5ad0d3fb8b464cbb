/*
 * Builds small PDF files in memory as strings and writes them out, each page named after the one
 * drawing feature it exercises. MakePdf assembles a fixed catalog, page tree, page and content
 * stream, then appends caller objects from number 5 on and writes a cross-reference table from the
 * byte offsets it records. Stream, HexOf and CmykJpeg produce the bodies those objects embed.
 * FidelityPages and OneFeaturePages return name and PDF byte pairs, the second list ending with
 * the first, and WriteOneFeaturePages saves that combined list as NAME.pdf files.
 */
#pragma once

// Small one-feature PDF pages for the rendering comparison: each page shows
// one drawing feature, so a failing page names what is wrong.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace render_fixtures {

// A baseline CMYK JPEG of AW x AH pixels from CMYK bytes (0 = no ink), with
// the Adobe marker libjpeg writes for CMYK.
inline std::string CmykJpeg(int AW, int AH, const std::string& ACmyk) {
  // The default handler from jpeg_std_error ends the process on a libjpeg error, so no error is
  // returned to the caller.
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // libjpeg allocates buf and grows it while writing; size holds the encoded byte count after
  // jpeg_finish_compress.
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = JDIMENSION(AW);
  c.image_height = JDIMENSION(AH);
  c.input_components = 4;
  // in_color_space must be set before jpeg_set_defaults, which reads it; jpeg_set_colorspace then
  // keeps the four channels as CMYK in the file rather than converting them.
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, JCS_CMYK);
  // TRUE forces baseline-compatible quantization tables at quality 95.
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  // ACmyk must hold AW * AH * 4 bytes, row after row; for 80 x 40 that is 12800 bytes. Each pass
  // copies row y, starting at byte y * AW * 4, into this scratch row for libjpeg.
  std::string row(size_t(AW) * 4, '\0');
  for (int y = 0; y < AH; ++y) {
    row.assign(ACmyk, size_t(y) * row.size(), row.size());
    JSAMPROW r = reinterpret_cast<JSAMPROW>(row.data());
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The encoded bytes are copied out before buf, which the memory destination allocated with
  // malloc, is released with free.
  std::string out(reinterpret_cast<char*>(buf), size);
  std::free(buf);
  return out;
}

// A one-page PDF from a content stream, extra resources and extra objects
// (numbered from 5 on: 1 catalog, 2 pages, 3 page, 4 contents).
inline std::string MakePdf(const std::string& AContent, const std::string& AResources = "",
                           const std::vector<std::string>& AExtra = {}, const std::string& APageExtra = "") {
  // Objects are numbered by position, so the order of these four pushes fixes the numbers 1 to 4
  // that the references use.
  std::vector<std::string> objs;
  objs.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objs.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  // AResources goes inside the page's /Resources dictionary and APageExtra just before the page's
  // closing >>, so callers pass bare entries such as "/Rotate 90 ".
  objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << " + AResources +
                 " >> " + APageExtra + ">>");
  // /Length counts AContent only; the newline before endstream is the end-of-line marker, not
  // stream data.
  objs.push_back("<< /Length " + std::to_string(AContent.size()) + " >>\nstream\n" + AContent + "\nendstream");
  for (const std::string& o : AExtra) objs.push_back(o);
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objs.size(); ++i) {
    // Each offset is taken before the object is appended, so it points at the "N 0 obj" line as a
    // cross-reference entry must.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  // One subsection starting at object 0: entry 0 is the free head with generation 65535, then one
  // in-use entry per object; with no extras there are 4 objects and /Size is 5.
  out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    // Every entry is exactly 20 bytes: ten-digit offset, space, five-digit generation, space, n,
    // space and newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  // startxref gives the offset of the xref keyword, recorded before the table was written.
  out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Wraps AData as a stream object; /Length is computed from AData, so callers never write it in
// ADict.
inline std::string Stream(const std::string& ADict, const std::string& AData) {
  return "<< " + ADict + " /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// Lowercase hex, two digits per byte, closed by the > that ends ASCIIHexDecode data: bytes 0x01
// and 0xAB give 01ab>.
inline std::string HexOf(const std::string& ABytes) {
  static const char* k = "0123456789abcdef";
  std::string o;
  for (unsigned char c : ABytes) {
    o += k[c >> 4];
    o += k[c & 15];
  }
  return o + ">";
}

// Pages of shadings, patterns, calculator functions, soft masks and page
// geometry (mesh data is written as hex).
inline std::vector<std::pair<std::string, std::string>> FidelityPages() {
  std::vector<std::pair<std::string, std::string>> v;
  // byte scales a value in 0..AMax to 0..255 with rounding, matching a Decode range of [0 AMax]:
  // byte(150, 300) = int(127.5 + 0.5) = 128.
  auto byte = [](double AValue, double AMax) { return char(int(AValue / AMax * 255 + 0.5)); };
  // word does the same on 16 bits, high byte first: word(150, 300) = 32768, written as bytes 0x80
  // 0x00.
  auto word = [](double AValue, double AMax) {
    int w = int(AValue / AMax * 65535 + 0.5);
    return std::string{char(w >> 8), char(w & 255)};
  };
  // A red-to-blue linear function spliced into several shading dictionaries below.
  const std::string rgbRamp = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
  // Objects 5, 6 and 7 are the tint transform, the shading and the shading's function. The tint
  // transform maps t to 0.2t, 1 - t, then 0.9 if t > 0.5 else 0.1: tint 0.8 gives RGB 0.16 0.2
  // 0.9, tint 0.3 gives 0.06 0.7 0.1. The shading's function maps t to t, 1 - t, 0.5.
  v.push_back({"function_type4_tint",
               MakePdf("/CS1 cs 0.8 scn 20 110 120 70 re f 0.3 scn 160 110 120 70 re f "
                       "q 20 20 260 70 re W n /Sh1 sh Q",
                       "/ColorSpace << /CS1 [/Separation /Spot /DeviceRGB 5 0 R] >> /Shading << /Sh1 6 0 R >>",
                       {Stream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]", "{ dup 0.2 mul exch dup 1 exch sub exch 0.5 gt { 0.9 } { 0.1 } ifelse }"),
                        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 280 0] /Function 7 0 R >>",
                        Stream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]", "{ dup 1 exch sub 0.5 }")})});
  // Extend [true false]: left of x = 100 the start colour continues, right of x = 200 nothing is
  // painted.
  v.push_back({"shading_extend_start_only",
               MakePdf("/Sh1 sh", "/Shading << /Sh1 5 0 R >>",
                       {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 200 0] /Extend [true false] " + rgbRamp +
                        " >>"})});
  // Extend would carry the ramp over the whole page, but /BBox limits painting to 60..240 by
  // 50..150.
  v.push_back({"shading_bbox", MakePdf("/Sh1 sh", "/Shading << /Sh1 5 0 R >>",
                                       {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 0] /Extend [true true] "
                                        "/BBox [60 50 240 150] " + rgbRamp + " >>"})});
  // Empty /Bounds with a single subfunction: /Encode [1 0] feeds it 1 - t, so x = 20 gets C1 and x
  // = 280 gets C0.
  v.push_back({"stitching_reversed",
               MakePdf("/Sh1 sh", "/Shading << /Sh1 5 0 R >>",
                       {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 280 0] /Extend [true true] "
                        "/Function << /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [1 0] /Functions [<< "
                        "/FunctionType 2 /Domain [0 1] /C0 [1 0.9 0] /C1 [0 0.9 1] /N 1 >>] >> >>"})});
  // /Matrix maps the unit domain onto a 260 x 160 rectangle at 20, 20; the function { 2 copy mul }
  // turns x y into RGB x, y, x*y, so the domain's centre is 0.5 0.5 0.25.
  v.push_back({"shading_function_based",
               MakePdf("/Sh1 sh", "/Shading << /Sh1 5 0 R >>",
                       {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [260 0 0 160 20 20] "
                        "/Function 6 0 R >>",
                        Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 2 copy mul }")})});
  {
    // Free-form triangles: one of three new vertices, one more sharing (b, c).
    std::string d;
    // Each vertex is six bytes: a flag, x and y scaled against the Decode ranges 300 and 200, then
    // three colour bytes; four vertices make 24 bytes, 48 hex digits.
    auto vert = [&](int AFlag, double AX, double AY, double AR, double AG, double AB) {
      d += char(AFlag);
      d += byte(AX, 300), d += byte(AY, 200), d += byte(AR, 1), d += byte(AG, 1), d += byte(AB, 1);
    };
    vert(0, 20, 20, 1, 0, 0), vert(0, 150, 190, 0, 1, 0), vert(0, 150, 20, 0, 0, 1), vert(1, 280, 100, 1, 1, 0);
    v.push_back({"shading_free_triangles",
                 MakePdf("/Sh1 sh", "/Shading << /Sh1 5 0 R >>",
                         {Stream("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                                 "/BitsPerFlag 8 /Decode [0 300 0 200 0 1 0 1 0 1] /Filter /ASCIIHexDecode",
                                 HexOf(d))})});
  }
  {
    // A 3 x 3 lattice whose vertices carry the parameter of a function.
    std::string d;
    // Nine vertices of three bytes each, row by row: x is 20, 150 or 280, y is 20, 100 or 180, and
    // t = ((r + c) % 3) / 2 is 0, 0.5 or 1, written as 0, 128 or 255; the Decode pair [0 1] and
    // rgbRamp turn t into colour.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        d += byte(20 + 130 * c, 300), d += byte(20 + 80 * r, 200);
        d += byte(((r + c) % 3) / 2.0, 1);
      }
    // The lattice is reached through a type 2 pattern that fills the whole page.
    v.push_back({"shading_lattice_function",
                 MakePdf("/Pattern cs /P1 scn 0 0 300 200 re f", "/Pattern << /P1 5 0 R >>",
                         {"<< /PatternType 2 /Shading 6 0 R >>",
                          Stream("/ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                                 "/VerticesPerRow 3 /Decode [0 300 0 200 0 1] /Filter /ASCIIHexDecode " + rgbRamp,
                                 HexOf(d))})});
  }
  {
    // A patch with bulging sides, then one sharing its right edge (flag 2:
    // the first patch's third side and its corners 2 and 3).
    auto patch = [&](bool ATensor) {
      std::string d;
      // Coordinates take 16 bits, four bytes per point, to match /BitsPerCoordinate 16.
      auto pt = [&](double AX, double AY) { d += word(AX, 300) + word(AY, 200); };
      auto col = [&](double AR, double AG, double AB) { d += byte(AR, 1), d += byte(AG, 1), d += byte(AB, 1); };
      // Flag 0 starts a patch with all twelve boundary points, sixteen with the tensor's four
      // inner points, and four corner colours: 1 + 48 + 12 = 61 bytes, or 77.
      d += char(0);
      // Left side up, top side right, right side down, bottom side left.
      pt(30, 30), pt(10, 80), pt(10, 120), pt(30, 170);
      pt(80, 190), pt(120, 150), pt(150, 170);
      pt(170, 120), pt(130, 80), pt(150, 30);
      pt(120, 10), pt(80, 50);
      if (ATensor) pt(80, 70), pt(60, 140), pt(120, 140), pt(120, 60);
      col(1, 0, 0), col(0, 1, 0), col(0, 0, 1), col(1, 1, 0);
      // The second patch continues from the first's right edge.
      d += char(2);
      pt(200, 20), pt(250, 20), pt(280, 30), pt(290, 80), pt(290, 120), pt(280, 170), pt(250, 180), pt(200, 180);
      if (ATensor) pt(180, 140), pt(180, 60), pt(250, 60), pt(250, 140);
      col(1, 0, 1), col(0, 1, 1);
      return d;
    };
    // Both variants share the boundary data; only the tensor one adds inner points, and
    // ShadingType is 6 or 7 to match.
    for (bool tensor : {false, true})
      v.push_back({tensor ? "shading_tensor_patches" : "shading_coons_patches",
                   MakePdf("/Sh1 sh", "/Shading << /Sh1 5 0 R >>",
                           {Stream(std::string("/ShadingType ") + (tensor ? "7" : "6") +
                                       " /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                                       "/BitsPerFlag 8 /Decode [0 300 0 200 0 1 0 1 0 1] /Filter /ASCIIHexDecode",
                                   HexOf(patch(tensor)))})});
  }
  // The pattern is the current fill colour when the text is shown, so the glyphs are filled with
  // the ramp.
  v.push_back({"pattern_text",
               MakePdf("/Pattern cs /P1 scn BT /F1 40 Tf 10 120 Td (Shaded) Tj 0 -60 Td (text) Tj ET", "/Pattern << /P1 5 0 R >> "
                       "/Font << /F1 6 0 R >>",
                       {"<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 0] "
                        "/Extend [true true] " + rgbRamp + " >> >>",
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"})});
  // A stencil mask paints in the current fill colour, here a tiling pattern; /Decode [1 0] makes
  // the 1 bits the painted ones.
  v.push_back({"pattern_stencil_mask",
               MakePdf("/Pattern cs /P1 scn q 200 0 0 150 50 25 cm /Im1 Do Q",
                       "/Pattern << /P1 5 0 R >> /XObject << /Im1 6 0 R >>",
                       {Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                               "/Resources << >>",
                               "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f 0 0.7 0 rg 10 0 10 10 re f"),
                        Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /Decode [1 0] "
                               "/Filter /ASCIIHexDecode",
                               "3c 7e ff ff ff ff 7e 3c>")})});
  // Page boxes: a crop box reaching past the media box shows the media box
  // only; a page whose media box is empty is a US-letter sheet (the box is
  // emptied in place, so the cross-reference stays right).
  v.push_back({"cropbox_past_mediabox", MakePdf("0 0 1 rg 0 0 300 200 re f 1 0 0 rg 100 50 100 100 re f", "", {},
                                                "/CropBox [-100 -60 400 150] ")});
  {
    std::string pdf = MakePdf("0 0 1 rg 0 0 300 200 re f 1 0 0 rg 400 600 100 100 re f");
    const std::string_view box = "/MediaBox [0 0 000 000]";
    // Both box strings have the same length, so replacing box.size() characters swaps exactly the
    // old box text.
    pdf.replace(pdf.find("/MediaBox [0 0 300 200]"), box.size(), box);
    v.push_back({"mediabox_empty", pdf});
  }
  {
    // Four inks and a dark mix in bands of a CMYK JPEG.
    const unsigned char kInks[5][4] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 128}, {40, 200, 160, 30}};
    std::string px;
    // Five bands of 16 columns: x / 16 picks the ink, and 80 x 40 pixels of four bytes give the
    // 12800 bytes CmykJpeg reads.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 80; ++x) px.append(reinterpret_cast<const char*>(kInks[x / 16]), 4);
    v.push_back({"image_cmyk_jpeg", MakePdf("q 260 0 0 130 20 35 cm /Im1 Do Q", "/XObject << /Im1 5 0 R >>",
                                            {Stream("/Type /XObject /Subtype /Image /Width 80 /Height 40 "
                                                    "/BitsPerComponent 8 /ColorSpace /DeviceCMYK /Filter /DCTDecode",
                                                    CmykJpeg(80, 40, px))})});
  }
  // The inline image dictionary holds both /ColorSpace /RGB and /CS /G; its 12 data bytes fill 2 x
  // 2 RGB pixels, while gray would take only 4.
  v.push_back({"inline_image_cs_and_colorspace",
               MakePdf("q 200 0 0 150 50 25 cm BI /W 2 /H 2 /BPC 8 /ColorSpace /RGB /CS /G /F /AHx ID "
                       "ff0000 00ff00 0000ff ffff00> EI Q")});
  {
    // A trailer whose /Encrypt is no dictionary: the file is not encrypted.
    std::string pdf = MakePdf("1 0 0 rg 20 20 120 80 re f 0 0 1 rg 160 100 100 80 re f");
    // The trailer follows the table, so lengthening it moves neither an object nor the xref; 14 is
    // the length of "/Root 1 0 R >>".
    pdf.replace(pdf.find("/Root 1 0 R >>"), 14, "/Root 1 0 R /Encrypt 42 >>");
    v.push_back({"encrypt_not_a_dictionary", pdf});
  }
  // A luminosity mask whose group box is smaller than what it masks: outside
  // the box the mask is the backdrop (black: nothing shows).
  v.push_back({"smask_outside_group_box",
               MakePdf("/M1 gs 0.8 0.1 0.1 rg 0 0 300 200 re f", "/ExtGState << /M1 5 0 R >>",
                       {"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >>",
                        Stream("/Type /XObject /Subtype /Form /BBox [50 40 250 160] /Group << /S /Transparency >>",
                               "1 g 60 50 80 100 re f 0.5 g 160 50 80 100 re f")})});
  // /G2 sets only the line width, so the fill shows whether the soft mask set by /M1 stays in the
  // graphics state.
  v.push_back({"smask_kept_by_later_gs",
               MakePdf("/M1 gs /G2 gs 0.1 0.3 0.8 rg 0 0 300 200 re f", "/ExtGState << /M1 5 0 R /G2 7 0 R >>",
                       {"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >>",
                        Stream("/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Group << /S /Transparency >>",
                               "1 g 40 40 100 120 re f 0.5 g 160 40 100 120 re f"),
                        "<< /Type /ExtGState /LW 3 >>"})});
  return v;
}

// Name -> PDF bytes.
inline std::vector<std::pair<std::string, std::string>> OneFeaturePages() {
  std::vector<std::pair<std::string, std::string>> v;
  v.push_back({"fill_rgb", MakePdf("1 0 0 rg 20 20 120 80 re f 0 0 1 rg 160 100 100 80 re f")});
  // k sets a CMYK fill colour, g a gray one.
  v.push_back({"fill_cmyk_gray", MakePdf("0 1 1 0 k 20 20 120 80 re f 0.3 g 160 100 100 80 re f")});
  // A 4-point line dashed 12 on, 6 off with phase 3, then the dash is reset to solid for a 1-point
  // line.
  v.push_back({"stroke_dash", MakePdf("4 w 0 0 0.6 RG [12 6] 3 d 20 20 m 280 180 l S 1 w [] 0 d 20 180 m 280 20 l S")});
  // Two closed curves, one inside the other; f* fills by the even-odd rule, leaving the inner one
  // empty.
  v.push_back({"curves_evenodd",
               MakePdf("0 0.5 0 rg 150 100 m 250 100 250 190 150 190 c 50 190 50 100 150 100 c h "
                       "150 120 m 200 120 200 170 150 170 c 100 170 100 120 150 120 c h f*")});
  // h closes each triangle, so the 3-point stroke joins at the start corner instead of ending
  // there with caps.
  v.push_back({"closed_subpaths", MakePdf("3 w 30 30 m 120 30 l 30 150 l h 170 30 m 270 30 l 170 150 l h S")});
  // The clip ends with Q, so the red frame drawn afterwards is not clipped.
  v.push_back({"clip", MakePdf("q 50 50 200 100 re W n 0 0 1 rg 0 0 300 200 re f Q 1 0 0 RG 2 w 10 10 280 180 re S")});
  // The matrix rotates by 30 degrees (cos 0.866, sin 0.5) and moves the origin to 150, 20.
  v.push_back({"transform", MakePdf("q 0.866 0.5 -0.5 0.866 150 20 cm 0.8 0.2 0.2 rg 0 0 100 60 re f Q")});
  // Three standard fonts with no embedded programs; only /F1 names an encoding.
  v.push_back({"text_base14", MakePdf("BT /F1 24 Tf 20 140 Td (Hello World) Tj /F2 18 Tf 0 -40 Td (Times Roman 123) Tj "
                                      "/F3 14 Tf 0 -40 Td (Courier text) Tj ET",
                                      "/Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >>",
                                      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"})});
  // Tr 1 strokes, 2 fills and strokes, 7 adds the glyphs to the clip; with no q around it, the
  // clip still holds when the page-sized blue rectangle is filled, so blue shows only inside the
  // word Clip.
  v.push_back({"text_render_modes",
               MakePdf("BT /F1 36 Tf 1 w 1 Tr 20 140 Td (Outline) Tj 2 Tr 0 -50 Td (Both) Tj ET "
                       "BT /F1 60 Tf 7 Tr 150 40 Td (Clip) Tj ET 0 0 1 rg 0 0 300 200 re f",
                       "/Font << /F1 5 0 R >>",
                       {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"})});
  {
    std::string px;
    // 8 x 8 RGB pixels: red grows with x and green with y in steps of 32, blue stays 128; 192
    // bytes in all.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        px += char(x * 32);
        px += char(y * 32);
        px += char(128);
      }
    v.push_back({"image_rgb", MakePdf("q 200 0 0 150 50 25 cm /Im1 Do Q", "/XObject << /Im1 5 0 R >>",
                                      {Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 "
                                              "/ColorSpace /DeviceRGB /Filter /ASCIIHexDecode",
                                              HexOf(px))})});
  }
  // The mask paints in the green fill colour set before q.
  v.push_back({"image_stencil",
               MakePdf("0 0.5 0 rg q 200 0 0 150 50 25 cm /Im1 Do Q", "/XObject << /Im1 5 0 R >>",
                       {Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /Filter /ASCIIHexDecode",
                               "81 42 24 18 18 24 42 81>")})});
  // 4 x 4 gray pixels at 8 bits: 16 bytes written as hex, with the abbreviated keys inline images
  // use.
  v.push_back({"inline_image", MakePdf("q 100 0 0 100 100 50 cm BI /W 4 /H 4 /BPC 8 /CS /G /F /AHx ID "
                                       "00408000 408000ff 8000ff40 00ff4080> EI Q")});
  // The clip keeps the extended ramp inside 20..280 by 20..180.
  v.push_back({"shading_axial",
               MakePdf("q 20 20 260 160 re W n /Sh1 sh Q", "/Shading << /Sh1 5 0 R >>",
                       {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 280 0] /Extend [true true] "
                        "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"})});
  // Concentric circles from radius 0 to 90; Extend [false true] paints beyond the outer circle
  // with the end colour.
  v.push_back({"shading_radial",
               MakePdf("q 0 0 300 200 re W n /Sh1 sh Q", "/Shading << /Sh1 5 0 R >>",
                       {"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [150 100 0 150 100 90] /Extend [false true] "
                        "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> >>"})});
  v.push_back({"shading_cmyk_pattern",
               MakePdf("/Pattern cs /P1 scn 20 20 260 160 re f", "/Pattern << /P1 5 0 R >>",
                       {"<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 300 0] "
                        "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0 0] /C1 [0 0 1 0] /N 1 >> >> >>"})});
  // /ca 0.5 sets the nonstroking opacity, so where the blue rectangle overlaps the red one both
  // show.
  v.push_back({"opacity", MakePdf("1 0 0 rg 20 20 160 120 re f /G1 gs 0 0 1 rg 120 60 160 120 re f",
                                  "/ExtGState << /G1 5 0 R >>", {"<< /Type /ExtGState /ca 0.5 >>"})});
  // Each Do sits in its own q ... Q, so the second translation starts from the page origin, not
  // from the first one.
  v.push_back({"form_xobject", MakePdf("q 1 0 0 1 50 50 cm /Fm1 Do Q q 1 0 0 1 150 80 cm /Fm1 Do Q",
                                       "/XObject << /Fm1 5 0 R >>",
                                       {Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]",
                                               "0 0.6 0.6 rg 0 0 80 80 re f 0 g 10 10 m 70 70 l S")})});
  v.push_back({"tiling_pattern",
               MakePdf("/Pattern cs /P1 scn 20 20 260 160 re f", "/Pattern << /P1 5 0 R >>",
                       {Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                               "/Resources << >>",
                               "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f")})});
  v.push_back({"page_rotate", MakePdf("1 0 0 rg 20 20 60 160 re f 0 0 1 rg 100 150 180 30 re f", "", {}, "/Rotate 90 ")});
  // Cap and join styles 0, 1 and 2 at a 12-point width, where their shapes differ visibly.
  v.push_back({"line_caps_joins",
               MakePdf("12 w 0 J 0 j 30 40 m 90 40 l 60 100 l S 1 J 1 j 120 40 m 180 40 l 150 100 l S "
                       "2 J 2 j 210 40 m 270 40 l 240 100 l S")});
  // Each gs replaces the blend mode; the /B3 array starts with a name that is no blend mode, so
  // /Difference is its first known entry.
  v.push_back({"blend_modes",
               MakePdf("0.9 0.6 0.1 rg 20 20 260 120 re f /B1 gs 0.2 0.5 0.9 rg 30 40 50 140 re f "
                       "/B2 gs 90 40 50 140 re f /B3 gs 150 40 50 140 re f /B4 gs 210 40 50 140 re f",
                       "/ExtGState << /B1 5 0 R /B2 6 0 R /B3 7 0 R /B4 8 0 R >>",
                       {"<< /Type /ExtGState /BM /Multiply >>", "<< /Type /ExtGState /BM /Screen >>",
                        "<< /Type /ExtGState /BM [/NoSuchMode /Difference] >>",
                        "<< /Type /ExtGState /BM /Luminosity >>"})});
  // The transparency group is drawn at scale 2 with Multiply and 0.7 opacity applied to it as a
  // whole.
  v.push_back({"group_blend_opacity",
               MakePdf("0 0.6 0.3 rg 20 20 160 160 re f /G1 gs q 2 0 0 2 60 40 cm /Fm1 Do Q",
                       "/ExtGState << /G1 5 0 R >> /XObject << /Fm1 6 0 R >>",
                       {"<< /Type /ExtGState /BM /Multiply /ca 0.7 >>",
                        Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 70] /Group << /S /Transparency >>",
                               "0.9 0.2 0.2 rg 0 0 60 60 re f 0.2 0.2 0.9 rg 30 20 60 40 re f")})});
  // /S /Alpha takes the mask from the group's opacity, not its colour: the left rectangle is
  // opaque and the right one is painted at /ca 0.4.
  v.push_back({"smask_alpha",
               MakePdf("/M1 gs 0.1 0.3 0.8 rg 0 0 300 200 re f",
                       "/ExtGState << /M1 5 0 R >>",
                       {"<< /Type /ExtGState /SMask << /Type /Mask /S /Alpha /G 6 0 R >> >>",
                        Stream("/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Group << /S /Transparency >> "
                               "/Resources << /ExtGState << /H 7 0 R >> >>",
                               "0 g 40 40 100 120 re f /H gs 160 40 100 120 re f"),
                        "<< /Type /ExtGState /ca 0.4 >>"})});
  // /BC [1] gives the gray group a white backdrop, so outside its two rectangles the luminosity is
  // 1 and the red fill shows through.
  v.push_back({"smask_backdrop",
               MakePdf("/M1 gs 0.8 0.1 0.1 rg 0 0 300 200 re f",
                       "/ExtGState << /M1 5 0 R >>",
                       {"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /BC [1] /G 6 0 R >> >>",
                        Stream("/Type /XObject /Subtype /Form /BBox [0 0 300 200] "
                               "/Group << /S /Transparency /CS /DeviceGray >>",
                               "0 g 60 50 80 100 re f 0.5 g 160 50 80 100 re f")})});
  // /TR passes each mask value through a linear map from 0.2 at 0 to 0.9 at 1.
  v.push_back({"smask_transfer",
               MakePdf("/M1 gs 0.1 0.5 0.2 rg 0 0 300 200 re f",
                       "/ExtGState << /M1 5 0 R >>",
                       {"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /BC [1] /G 6 0 R "
                        "/TR << /FunctionType 2 /Domain [0 1] /C0 [0.2] /C1 [0.9] /N 1 >> >> >>",
                        Stream("/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Group << /S /Transparency >>",
                               "0 g 50 40 100 60 re f 0.5 g 150 40 100 60 re f")})});
  // The fidelity pages follow the basic ones, so both sets come out of one list.
  for (auto& page : FidelityPages()) v.push_back(std::move(page));
  return v;
}

// Writes the pages into ADir; answers the file paths.
inline std::vector<std::string> WriteOneFeaturePages(const std::string& ADir) {
  // ADir must exist; each page is written as NAME.pdf and its stream closes at the end of the
  // writing statement.
  std::vector<std::string> files;
  for (const auto& [name, pdf] : OneFeaturePages()) {
    std::string path = ADir + "/" + name + ".pdf";
    std::ofstream(path, std::ios::binary) << pdf;
    files.push_back(path);
  }
  return files;
}

}  // namespace render_fixtures
