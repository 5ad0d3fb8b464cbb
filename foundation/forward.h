#pragma once

// Forward declarations of the foundation library's classes.

struct TZipHeader;
class TZipFile;
class EZipException;
class TExtraNtfsTag;
class ISoftwareVersion;
class TSoftwareVersion;
class TNaturalSortStringList;
