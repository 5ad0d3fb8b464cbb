/*
 * Lets headers name the filter classes and the CCITT parameter struct in pointers, references and
 * declarations without including their definitions; TvnCCITTParams is declared as a struct,
 * matching its definition.
 */
#pragma once

// Forward declarations of the stream filters.
class TvnPDFilterManager;
class TvnStreamPredictor;
class TvnFlateStream;
class TvnFlateDecode;
class TvnFlateEncode;
class TvnLZWStream;
class TvnLZWDecode;
class TvnLZWEncode;
class TvnRunLengthStream;
class TvnRunLengthDecode;
class TvnRunLengthEncode;
class TvnASCIIHexStream;
class TvnASCIIHexDecode;
class TvnASCIIHexEncode;
class TvnASCII85Stream;
class TvnASCII85Decode;
class TvnASCII85Encode;
class TvnJPXStream;
class TvnJPXDecode;
struct TvnCCITTParams;
