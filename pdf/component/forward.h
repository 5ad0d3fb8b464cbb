/*
 * Declares the component's bitmap and document classes by name only.
 */
#pragma once

class TvnBitmap;
class TvnCustomPDFDocument;
class TvnExPDFDocument;
class TvnExProPDFDocument;
class TvnPDFDocument;
