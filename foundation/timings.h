#pragma once

// The fixed polling sleeps and retry pauses of the program's threads, in one
// place. The defaults are the program's values; tests shorten them to a
// millisecond so that threads polling on a timer finish quickly.
//
// The values are read by the threads while they run: change them only while
// no thread that reads them is running.
struct Timings {
  // Log writer: sleep between two looks at the buffer while nothing is due.
  int LogIdleSleepMs = 1000;
  // Log writer: pause after a failed try to open, create or delete a file.
  int LogRetryPauseMs = 100;
  // Folder search: pause after each reported item, so the main thread keeps
  // time for its own events.
  int SearchItemSleepMs = 10;
  // Shell watch: how long a "moved from" event waits for its "moved to"
  // partner before it is taken as a deletion (the item left the tree).
  int WatchMovePairMs = 50;

  // Thumbnail thread: pause after each step of its pass, and after each
  // thumbnail made (taken without holding the book's lock).
  int StampStepSleepMs = 25;
  int StampMadeSleepMs = 50;
  // Page-operations thread: sleep while its list is empty, and pause after
  // each page it changed.
  int OperationsIdleSleepMs = 1000;
  int OperationsPageSleepMs = 50;
};

// The one set of timings used by the program.
Timings& GlobalTimings();
