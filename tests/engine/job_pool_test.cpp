/*
 * Tests the job queue. Paths compare without regard to case, so adding the same path twice keeps
 * one job and logs once. Jobs are handed out in order, a job being processed cannot be deleted,
 * and an index outside the list throws std::out_of_range.
 */
#include "engine/job_pool.h"

#include <gtest/gtest.h>

#include "engine_test_support.h"

namespace {

TEST(JobPool, SamePathInOtherCaseIsOneJob) {
  auto log = std::make_shared<TMemoryLog>();
  TJobPool pool(log);
  // The first spelling is the one kept and logged.
  pool.AddJob("/books/Comic.CBR", arcRar, {opConvert});
  pool.AddJob("/books/comic.cbr", arcRar, {opConvert});
  EXPECT_EQ(pool.Count(), 1);
  EXPECT_TRUE(pool.FileInQueue("/BOOKS/COMIC.cbr"));
  ASSERT_EQ(log->Lines().size(), 1);
  // The log line ends with the name exactly as it was passed.
  EXPECT_EQ(log->Lines()[0], "TJobPool Job added : /books/Comic.CBR");
}

TEST(JobPool, StatusesAndDeletion) {
  TJobPool pool(nullptr);
  pool.AddJob("a.cbz", arcZip, {opConvert});
  pool.AddJob("b.cb7", arc7Zip, {opConvert});
  pool.AddJob("c.pdf", arcPdf, {opConvert, opDeleteFile});
  int zip, rar, pdf;
  // The 7-Zip job counts in none of the three totals.
  pool.Stats(zip, rar, pdf);
  EXPECT_EQ(zip, 1);
  EXPECT_EQ(rar, 0);
  EXPECT_EQ(pdf, 1);
  EXPECT_EQ(pool.Count(), 3);
  EXPECT_EQ(pool.WaitingCount(), 3);

  // Hands out the first waiting job and marks it as processing in the pool.
  TJobPoolRec first = pool.GetNextJob();
  EXPECT_EQ(first.Filename, "a.cbz");
  EXPECT_EQ(first.Status, jsProcessing);
  EXPECT_EQ(pool.GetJobStatus(0), jsProcessing);
  pool.DeleteJob("a.cbz");  // being processed: stays
  EXPECT_EQ(pool.Count(), 3);
  pool.DeleteJob("b.cb7");  // waiting: goes
  EXPECT_EQ(pool.JobFilenames(), QStringList({"a.cbz", "c.pdf"}));
  pool.DeleteJob("missing.cbz");

  TJobPoolRec second = pool.GetNextJob();
  EXPECT_EQ(second.Operations, (TImgOperations{opConvert, opDeleteFile}));
  // Every job is being processed: the empty record, nothing changed.
  TJobPoolRec none = pool.GetNextJob();
  EXPECT_TRUE(none.Filename.isEmpty());
  EXPECT_EQ(none.arcType, arcZip);
  EXPECT_EQ(none.Status, jsWaiting);
  EXPECT_TRUE(none.Operations.Empty());
  EXPECT_EQ(pool.WaitingCount(), 0);

  // Status can be set by name, again without regard to case, or by index, which returns the
  // updated record.
  pool.SetJobStatus("A.CBZ", jsDone);
  EXPECT_EQ(pool.GetJobStatus(0), jsDone);
  EXPECT_EQ(pool.SetJobStatus(1, jsWaiting).Filename, "c.pdf");
  EXPECT_EQ(pool.GetjobFilename(1), "c.pdf");
  // Only two jobs remain after deleting b.cb7, so index 2 is out of range.
  EXPECT_THROW(pool.GetJobStatus(2), std::out_of_range);
  EXPECT_THROW(pool.SetJobStatus(-1, jsDone), std::out_of_range);
}

}  // namespace
