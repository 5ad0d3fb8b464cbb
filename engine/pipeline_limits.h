#pragma once

// Named caps of the conversion pipeline, with the reason for each.

#include <cstdint>

// Entries listed from one book: far beyond any comic (a few hundred pages);
// past this the archive is damage or abuse and is refused.
constexpr int32_t kMaxBookEntries = 100'000;

// One entry is read whole into memory; an entry larger than this is not a
// comic page or a metadata file (a 600-dpi A3 scan as PNG stays well
// below it), and the book is refused with a line naming the entry.
constexpr int64_t kMaxEntryBytes = 100ll << 20;

// Bytes of one book held by its queue at once (read ahead, at the
// conversion threads, converted and waiting for their turn), and of all
// books together. A reader waits before it reads more; with nothing left to
// convert in its queue it may always add one entry, so the peak is these
// plus one entry per book.
constexpr int64_t kMaxBookBytesInFlight = 160ll << 20;
constexpr int64_t kMaxBytesInFlight = 320ll << 20;

// A RAR5 header is at most 2 MB (RAR 5.0 archive format technote); RAR4
// header sizes are 16-bit by construction.
constexpr int64_t kMaxRarHeaderBytes = 2ll << 20;

// The page renderer gets this long for one page before it is taken as hung
// and killed; real pages render in well under a minute.
constexpr int kRendererTimeLimitMs = 300'000;

// Tries and pause bound of removing a renderer work folder.
constexpr int kRemoveWorkFolderTries = 5;

// Names tried for a new renderer work folder before the page is given up;
// each taken name moves on to the next number.
constexpr uint32_t kMaxWorkFolderAttempts = 10'000;

// When the page renderer wrote no bitmap and the temporary folder's disk
// has less room than this (a 150-dpi page bitmap is a few MB, a large one
// tens of MB), the disk is taken as full and the book fails, rather than
// the page being left out.
constexpr uint64_t kMinFreeRendererBytes = 64ull << 20;
