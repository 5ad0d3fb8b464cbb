/*
 * Declares the object-layer classes, and the RefPtr template, by name only, so that headers can
 * hold pointers, references or RefPtr members of these types without including their definitions
 * or each other's headers.
 */
#pragma once

// Forward declarations of the PDF object layer.
class TvnObject;
class TvnRefCounted;
template <class T>
class RefPtr;
class TvnStore;
class TvnMemStore;
class TvnFileStore;
class TvnStream;
class TvnBaseStream;
class TvnMemoryStream;
class TvnFileStream;
class TvnDecode;
class TvnEncode;
class TvnFilterStream;
class TvnEOFStream;
class TvnEncryptionSettings;
class TvnPDBaseObject;
class TvnPDNull;
class TvnPDBoolean;
class TvnPDInteger;
class TvnPDReal;
class TvnPDName;
class TvnPDString;
class TvnPDArray;
class TvnPDDictionary;
class TvnPDStream;
class TvnPDIndirectRef;
class TvnPDCommand;
class TvnPDEOF;
class TvnPDError;
class TvnPDLexer;
class TvnPDParser;
class TvnPDXRef;
class TvnPDReader;
class TvnPDObjectHolder;
