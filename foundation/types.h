#pragma once

// Small value types that the book engine and the main window exchange:
// container kinds, page and book operations, queue item kinds, undo step
// kinds, the thumbnail strip orientation and the two callbacks through which
// worker threads report to the main window.
//
// Every enumeration is a closed list whose ordinals are fixed by the order
// of declaration; stored files and sets rely on them, so never reorder.

#include <cstdint>
#include <functional>
#include <initializer_list>

#include <QString>

class QObject;

// The container kind of a book, decided from the first bytes of the file.
enum TArcType : uint8_t {
  arcZip = 0,      // ZIP container (CBZ or ZIP book)
  arc7Zip = 1,     // 7z container
  arcRar = 2,      // RAR container
  arcPdf = 3,      // PDF file
  arcUnknown = 4,  // anything else, or unreadable first bytes
};

// One thing to be done to a page or to a book.
enum TImgOperation : uint8_t {
  opNone = 0,
  opFlipH = 1,
  opFlipV = 2,
  opRotateL = 3,
  opRotateR = 4,
  opCropBorders = 5,
  opSplit = 6,
  opConvert = 7,
  opDeleteFile = 8,
};

// A set of TImgOperation stored in 16 bits: bit n stands for ordinal n, so
// {opConvert} is 128 and {opConvert, opDeleteFile} is 384.
class TImgOperations {
 public:
  constexpr TImgOperations() = default;
  constexpr TImgOperations(std::initializer_list<TImgOperation> ops) {
    for (TImgOperation op : ops) Include(op);
  }
  static constexpr TImgOperations FromBits(uint16_t bits) {
    TImgOperations s;
    s.FBits = bits & kAllBits;
    return s;
  }

  constexpr uint16_t Bits() const { return FBits; }
  constexpr bool Contains(TImgOperation op) const { return (FBits >> op) & 1u; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr void Include(TImgOperation op) { FBits = uint16_t(FBits | (1u << op)); }
  constexpr void Exclude(TImgOperation op) { FBits = uint16_t(FBits & ~(1u << op)); }

  constexpr TImgOperations operator|(TImgOperations o) const { return FromBits(uint16_t(FBits | o.FBits)); }
  constexpr TImgOperations operator&(TImgOperations o) const { return FromBits(uint16_t(FBits & o.FBits)); }
  constexpr TImgOperations operator-(TImgOperations o) const { return FromBits(uint16_t(FBits & ~o.FBits)); }
  constexpr bool operator==(const TImgOperations&) const = default;

 private:
  static constexpr uint16_t kAllBits = 0x01FF;  // opNone .. opDeleteFile
  uint16_t FBits = 0;
};

// The kind of one item of an encoding queue.
enum TDataType : uint8_t {
  dtImage = 0,  // a page image taken from an archive
  dtMeta = 1,   // a metadata entry, copied unchanged
  dtPdf = 2,    // a page of a PDF book, rendered first
};

// The kind of one undo step of a book.
enum TOperation : uint8_t {
  opAdd = 0,
  opDelete = 1,
  opReplace = 2,
};

// Orientation of the thumbnail strip; stored in the settings by ordinal, so
// a missing key (0) means the vertical strip.
enum TStampView : uint8_t {
  tsvVert = 0,   // strip at the right of the viewer, one column
  tsvHoriz = 1,  // strip below the viewer, one row
};

// Progress of one piece of work identified by ProgressID, Pos out of Max,
// with a text. Always invoked on the main thread.
using TProgressEvent =
    std::function<void(QObject* Sender, const int32_t ProgressID, const int32_t Pos, const int32_t Max, const QString& Msg)>;

// The thumbnail of page Index of the book whose progress is ProgressID is
// ready. Always invoked on the main thread.
using TStampReadyEvent = std::function<void(int32_t ProgressID, int32_t Index)>;
