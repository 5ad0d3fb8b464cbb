#pragma once

// Forward declarations of the book engine's classes.

class TCbz;
class TUndoObject;
class TStampThread;
class TThumbnailCache;
class TPageEdits;
class TUndoLog;
class TCleanFilename;
class TThreadDoOperations;
struct TUserData;
struct TOperationRec;
