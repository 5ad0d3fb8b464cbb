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

  // Conversion pipeline. The waits for work, results or the main thread
  // are bounded by these values and end as soon as what they wait for
  // arrives; the pauses end early when the thread is stopped.
  // Book worker: look at the job pool while no job waits.
  int WorkerIdleSleepMs = 1000;
  // Book worker: wait for the next result of its queue.
  int WorkerResultSleepMs = 500;
  // Book worker: after a written page, wait for the main thread to have
  // shown the progress.
  int WorkerPageSleepMs = 100;
  // Book worker: after a finished book, wait for the main thread to have
  // taken it.
  int WorkerDoneSleepMs = 50;
  // Conversion thread: wait for work after a sweep of the queues found none.
  int ConvertVisitSleepMs = 500;
  // Conversion thread: pause after a page rendered by the page renderer.
  int ConvertPdfPageSleepMs = 50;
  // Conversion thread: pause between two tries to remove a work folder.
  int ConvertRemoveRetryMs = 200;
  // Reader threads: after a tested entry, wait for the main thread to have
  // shown the progress; after an added item, wait while the conversion
  // threads have enough pending work.
  int ReaderStepSleepMs = 50;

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
