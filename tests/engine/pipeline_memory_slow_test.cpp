// Peak memory of the conversion pipeline on books made of huge, highly
// compressible entries. Each test runs in its own process (ctest), so the
// process's peak resident size is the pipeline's.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QFileInfo>

#include "pipeline_test_support.h"

namespace {

int64_t PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t(usage.ru_maxrss) / 1024;  // KB on Linux
}

// A ZIP of Count entries N.png of Mb megabytes of zeros each, written by
// Python in a stream (the entries are never held whole).
bool MakeZerosZip(const QString& file, int Count, int Mb) {
  const QString script =
      "import zipfile, sys\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "  for n in range(1, int(sys.argv[2]) + 1):\n"
      "    with z.open('%d.png' % n, 'w') as f:\n"
      "      for i in range(int(sys.argv[3])): f.write(bytes(1 << 20))\n";
  return RunTool("python3", {"-c", script, file, QString::number(Count), QString::number(Mb)},
                 static_cast<QString*>(nullptr)) == 0;
}

TEST(PipelineMemory, EntriesPastTheCapAreRefusedWithoutBeingRead) {
  TScratch scratch;
  ASSERT_TRUE(MakeZerosZip(scratch.Path("bomb.cbz"), 5, 400));
  TTestPipeline p(scratch.Path(""));
  p.Add(scratch.Path("bomb.cbz"), arcZip);
  ASSERT_TRUE(p.WaitIdle(120000));
  EXPECT_EQ(p.Results().filter(" is too large (400 MB").size(), 1);
  std::printf("peak resident size: %lld MB\n", (long long)PeakRssMb());
  EXPECT_LT(PeakRssMb(), 300);
}

TEST(PipelineMemory, EntriesUnderTheCapAreReadAFewAtATime) {
  TScratch scratch;
  ASSERT_TRUE(MakeZerosZip(scratch.Path("big.cbz"), 6, 95));
  TTestPipeline p(scratch.Path(""));
  p.Add(scratch.Path("big.cbz"), arcZip);
  ASSERT_TRUE(p.WaitIdle(120000));
  EXPECT_EQ(p.Results().filter("could be decoded").size(), 1);
  std::printf("peak resident size: %lld MB\n", (long long)PeakRssMb());
  EXPECT_LT(PeakRssMb(), 450);
}

}  // namespace
