#pragma once

// Forward declarations of the book engine's classes.

class TCbz;
class TUndoObject;
class TStampThread;
class TCleanFilename;
class TThreadDoOperations;
struct TUserData;
struct TOperationRec;
