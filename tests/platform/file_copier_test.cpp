// The desktop's file copier: its workers copy side by side, yet the batch ends in list order,
// and a failure leaves nothing of the copies after it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/desktop_file_system.h"
#include "platform/desktop/thread_file_copier.h"
#include "platform/service_test_support.h"

namespace {

using platform::FileCopyOrder;
using platform::FileCopyResult;
using platform_test::readFile;
using platform_test::TempDir;
using platform_test::waitFor;
using platform_test::writeFile;

// Makes a package of source files in a temporary folder. Nothing here creates the folders under
// dst, so the copier has to.
class FileCopierTest : public ::testing::Test {
 protected:
  // Sources of uneven sizes (a big one among small ones, so the workers overtake each
  // other), each in one of three folders; returns the orders.
  std::vector<FileCopyOrder> package(int count) {
    std::vector<FileCopyOrder> orders;
    for (int i = 0; i < count; ++i) {
      const std::string name = "d" + std::to_string(i % 3) + "/f" + std::to_string(i);
      // Files 3, 10, 17, 24 and so on are 3 MiB plus their index; the others are 100 bytes times
      // their index, so file 0 is empty and file 5 has 500 bytes.
      const std::size_t size =
          i % 7 == 3 ? (3u << 20) + static_cast<std::size_t>(i) : 100u * static_cast<std::size_t>(i);
      writeFile(dir_ / ("src/" + name), std::string(size, static_cast<char>('a' + i % 26)));
      const std::string target = dir_ / ("dst/" + name);
      orders.push_back({dir_ / ("src/" + name), target, target + ".tmp"});
    }
    return orders;
  }

  TempDir dir_;
  platform::DesktopFileSystem files_;
};

TEST_F(FileCopierTest, EveryCopyEndsInListOrderWithItsBytes) {
  std::vector<FileCopyOrder> orders = package(40);
  // A source that does not exist, put in at index 5. It counts as finished with the outcome
  // Missing and does not stop the batch, unlike a failed write.
  orders.insert(orders.begin() + 5, {dir_ / "src/none", dir_ / "dst/none", dir_ / "dst/none.tmp"});
  platform::ThreadFileCopier copier(files_);
  auto batch = copier.copy(orders);
  // Marks how far the results have been checked. waitFor calls the function again and again, and
  // each call looks only at the copies that finished since the one before.
  std::size_t seen = 0;
  ASSERT_TRUE(waitFor([&] {
    const std::size_t finished = batch->finished();
    EXPECT_GE(finished, seen) << "the count only grows";
    // Every copy counted is in place under its name, whatever the other workers do.
    for (; seen < finished; ++seen) {
      if (batch->result(seen).outcome == FileCopyResult::Outcome::Copied) {
        EXPECT_EQ(readFile(orders[seen].target), readFile(orders[seen].source)) << seen;
      }
    }
    return batch->isDone();
  }));
  ASSERT_EQ(batch->finished(), orders.size());
  for (std::size_t i = 0; i < orders.size(); ++i) {
    SCOPED_TRACE(orders[i].target);
    const FileCopyResult& r = batch->result(i);
    if (i == 5) {
      EXPECT_EQ(r.outcome, FileCopyResult::Outcome::Missing);
      EXPECT_FALSE(files_.exists(orders[i].target));
      continue;
    }
    EXPECT_EQ(r.outcome, FileCopyResult::Outcome::Copied);
    EXPECT_EQ(r.bytes, files_.fileSize(orders[i].source));
    EXPECT_EQ(readFile(orders[i].target), readFile(orders[i].source));
    EXPECT_FALSE(files_.exists(orders[i].temp));
  }
}

TEST_F(FileCopierTest, AFailureIsTheLastResultAndNothingAfterItIsLeft) {
  // The first order, one right behind a big file, a big file itself and the last order.
  for (const std::size_t failing : {std::size_t{0}, std::size_t{4}, std::size_t{17}, std::size_t{29}}) {
    SCOPED_TRACE(failing);
    // Clears the targets of the round before, which would otherwise be taken for copies of this
    // round.
    files_.removeAll(dir_ / "dst");
    const std::vector<FileCopyOrder> orders = package(30);
    // The fault is set on the temporary name because the copier writes there first; the target
    // name appears once the copy is complete.
    files_.failWrites([&](const std::string& path) { return path == orders[failing].temp; }, "Disk full");
    platform::ThreadFileCopier copier(files_);
    auto batch = copier.copy(orders);
    ASSERT_TRUE(waitFor([&] { return batch->isDone(); }));

    // The failed copy is the last one counted. With failing = 4 the batch ends at 5 results, and
    // the 25 orders after it never get one.
    ASSERT_EQ(batch->finished(), failing + 1);
    EXPECT_EQ(batch->result(failing).outcome, FileCopyResult::Outcome::Failed);
    EXPECT_EQ(batch->result(failing).error, "Disk full: " + orders[failing].temp);
    for (std::size_t i = 0; i < failing; ++i) {
      EXPECT_EQ(batch->result(i).outcome, FileCopyResult::Outcome::Copied) << i;
      EXPECT_TRUE(files_.exists(orders[i].target)) << i;
    }
    // Other workers may have been busy with later orders when the failure came. By the time the
    // batch is done, neither their targets nor their temporary files may exist.
    for (std::size_t i = failing; i < orders.size(); ++i) {
      EXPECT_FALSE(files_.exists(orders[i].target)) << i;
      EXPECT_FALSE(files_.exists(orders[i].temp)) << i;
    }
    // Lifts the fault before the next round; the predicate refers to this round's orders, which
    // are about to go away.
    files_.failWrites({}, "");
  }
}

TEST_F(FileCopierTest, ADroppedBatchStopsAndLeavesOnlyWholeFiles) {
  const std::vector<FileCopyOrder> orders = package(30);
  platform::ThreadFileCopier copier(files_);
  // Files 0 to 9 come to just over 3 MiB, so the 4 MiB mark falls in file 10. Holding there
  // guarantees that copies are still open when the batch is dropped.
  copier.holdAfter(4u << 20);  // within the second big file
  auto batch = copier.copy(orders);
  ASSERT_TRUE(waitFor([&] { return copier.holding(); }));
  // The batch has to go while the workers are held. If they were released first, they could finish
  // the list before the drop.
  batch.reset();
  copier.release();
  // Nothing tells the end of a dropped batch but the workers taking the next one.
  auto next = copier.copy({});
  ASSERT_TRUE(waitFor([&] { return next->isDone(); }));
  ASSERT_TRUE(waitFor([&] {
    for (const FileCopyOrder& order : orders) {
      if (files_.exists(order.temp)) return false;
    }
    return true;
  })) << "no temporary file is left";
  for (const FileCopyOrder& order : orders) {
    // Copies that were finished before the drop may stay, but a file under its target name must be
    // whole.
    if (files_.exists(order.target)) {
      EXPECT_EQ(readFile(order.target), readFile(order.source)) << order.target;
    }
  }
  EXPECT_FALSE(files_.exists(orders.back().target)) << "the copy stopped";
}

}  // namespace
