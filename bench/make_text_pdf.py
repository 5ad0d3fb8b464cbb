#!/usr/bin/env python3
"""Writes PostScript for PAGES text and vector pages (US letter): columns of
Times and Helvetica text, a frame, curves and filled shapes. Turned into a
PDF by ghostscript's pdfwrite device.

    make_text_pdf.py PAGES > pages.ps
"""
import random
import sys

pages = int(sys.argv[1])
rnd = random.Random(7)
words = ("the quick brown fox jumps over a lazy dog while panels of the strip "
         "turn and speech balloons float above inked lines of every page").split()
print("%!PS-Adobe-3.0")
for p in range(pages):
    print("%%Page: {0} {0}".format(p + 1))
    print("0.2 setgray 1 setlinewidth 36 36 540 720 rectstroke")
    for i in range(40):
        print("0.{0} 0.3 0.{1} setrgbcolor newpath {2} {3} moveto {4} {5} {6} {7} {8} {9} curveto stroke".format(
            rnd.randrange(10), rnd.randrange(10), rnd.randrange(50, 560), rnd.randrange(50, 740),
            rnd.randrange(50, 560), rnd.randrange(50, 740), rnd.randrange(50, 560), rnd.randrange(50, 740),
            rnd.randrange(50, 560), rnd.randrange(50, 740)))
    for i in range(6):
        print("0.{0} 0.{1} 0.8 setrgbcolor newpath {2} {3} {4} 0 360 arc fill".format(
            rnd.randrange(10), rnd.randrange(10), rnd.randrange(80, 530), rnd.randrange(80, 700),
            rnd.randrange(10, 40)))
    print("0 setgray")
    y = 700
    for line in range(55):
        font = "Times-Roman" if line % 7 else "Helvetica-Bold"
        text = " ".join(rnd.choice(words) for _ in range(12))
        print("/{0} findfont 10 scalefont setfont 50 {1} moveto ({2}) show".format(font, y, text))
        y -= 12
    print("showpage")
print("%%EOF")
