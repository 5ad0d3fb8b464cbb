/*
 * Asks FreeImage for the format of encoded data by its signature; empty data or a failed memory
 * wrap give -1.
 */
#include "engine/image_type.h"

#include <FreeImage.h>

int32_t GetImageTypeOf(const QByteArray& Data) {
  if (Data.isEmpty()) return -1;
  FIMEMORY* mem = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(Data.constData())),
                                       DWORD(Data.size()));
  if (!mem) return -1;
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(mem, 0);
  FreeImage_CloseMemory(mem);
  return int32_t(fif);
}
