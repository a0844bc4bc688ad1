#include "driver/pass_order.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/dos_error.h"
#include "memory_directory.h"

namespace zephanor::driver {
namespace {

using Names = std::vector<std::string>;

TEST(PassOrderTest, TheNamesTheLastPassLeftComeFirstInTheirOrder) {
  const Names listed = {"1.msg", "2.msg", "3.msg", "4.msg", "5.msg"};
  const struct {
    const char* what;
    std::string queue;
    Names taken;
    Names left;
  } cases[] = {
      {"no queue", "", {"1.msg", "2.msg", "3.msg"}, {"4.msg", "5.msg"}},
      {"a queue", QueueText({"5.msg", "4.msg"}), {"5.msg", "4.msg", "1.msg"}, {"2.msg", "3.msg"}},
      {"names gone and twice",
       QueueText({"9.msg", "4.msg", "4.msg"}),
       {"4.msg", "1.msg", "2.msg"},
       {"3.msg", "5.msg"}},
      {"a queue longer than a pass",
       QueueText({"5.msg", "4.msg", "3.msg", "2.msg"}),
       {"5.msg", "4.msg", "3.msg"},
       {"2.msg", "1.msg"}},
      {"cut short",
       "zephanor queue 1\n5.msg\n4.m",
       {"5.msg", "1.msg", "2.msg"},
       {"3.msg", "4.msg"}},
      {"not a queue", "5.msg\n4.msg\n", {"1.msg", "2.msg", "3.msg"}, {"4.msg", "5.msg"}},
  };
  for (const auto& c : cases) {
    const PassOrder order = OrderForPass(listed, c.queue, 3);
    EXPECT_EQ(order.taken, c.taken) << c.what;
    EXPECT_EQ(order.left, c.left) << c.what;
  }
  EXPECT_EQ(OrderForPass(listed, QueueText({"4.msg"}), 9).taken,
            (Names{"4.msg", "1.msg", "2.msg", "3.msg", "5.msg"}));
}

constexpr std::int64_t kSecond = 1000000000;

dosfs::MemoryDirectory Messages(int count, Names& listed) {
  dosfs::MemoryDirectory netmail;
  for (int i = 1; i <= count; ++i) {
    listed.push_back(std::to_string(i) + ".msg");
    netmail.PutFile(listed.back(), "x");
  }
  return netmail;
}

// Passes over a directory of messages that all stay (as formatted ones do in
// place): each is taken within as many passes as the directory needs.
TEST(PassOrderTest, SuccessivePassesReachEveryMessage) {
  Names listed;
  dosfs::MemoryDirectory netmail = Messages(10, listed);
  std::set<std::string> reached;
  for (int pass = 0; pass < 3; ++pass) {
    // The same second each time: the queue alone moves the passes on.
    const PassPlan plan = PlanPass(netmail, netmail.List("*.MSG"), 4, true, kSecond);
    EXPECT_FALSE(plan.obstacle);
    reached.insert(plan.order.taken.begin(), plan.order.taken.end());
  }
  EXPECT_EQ(reached.size(), listed.size());
  // The queue is hidden: no listing takes it for a message.
  EXPECT_EQ(netmail.List("*"), listed);
  EXPECT_TRUE(netmail.FileBytes(std::string(kQueueName)).has_value());

  // A pass that leaves nothing takes the queue away; a queue that cannot be
  // written is told, and leaves nothing behind.
  EXPECT_FALSE(PlanPass(netmail, netmail.List("*.MSG"), 10, true, kSecond).obstacle);
  EXPECT_FALSE(netmail.FileBytes(std::string(kQueueName)).has_value());
  EXPECT_EQ(ReadQueue(netmail).text, "");
  EXPECT_FALSE(ReadQueue(netmail).failure);
  netmail.FailNext(dosfs::MemoryDirectory::Operation::PlaceAs, core::dos::kDiskFull);
  const std::optional<core::DosError> failure = KeepQueue(netmail, {"1.msg"});
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code(), core::dos::kDiskFull);
  EXPECT_EQ(netmail.HostNames(), listed);
}

// A queue that cannot be read, or read but not replaced (a stale one), is
// told on every pass that needs it, and the passes, each at its own second,
// start at points that still reach every message within a few.
TEST(PassOrderTest, AQueueInTheWayIsToldAndAMovingStartReachesEveryMessage) {
  using Op = dosfs::MemoryDirectory::Operation;
  const struct {
    const char* what;
    int code;  // of the failure told
    std::function<void(dosfs::MemoryDirectory&)> obstruct;
  } cases[] = {
      {"cannot be read", core::dos::kPermissionDenied,
       [](dosfs::MemoryDirectory& d) {
         d.PutFile(std::string(kQueueName), QueueText({"1.msg"}));
         d.SetLockedElsewhere(std::string(kQueueName), true);
       }},
      {"read but not replaced", core::dos::kPathFileAccess,
       [](dosfs::MemoryDirectory& d) {
         d.PutFile(std::string(kQueueName), QueueText({"1.msg", "2.msg"}));
         d.FailNext(Op::ReplaceWith, core::dos::kPathFileAccess);
       }},
  };
  for (const auto& c : cases) {
    Names listed;
    dosfs::MemoryDirectory netmail = Messages(100, listed);
    std::set<std::string> reached;
    for (int pass = 1; pass <= 4; ++pass) {
      c.obstruct(netmail);
      const PassPlan plan =
          PlanPass(netmail, netmail.List("*.MSG"), 90, true, (1797948151 + pass * 60) * kSecond);
      ASSERT_TRUE(plan.obstacle) << c.what;
      EXPECT_EQ(plan.obstacle->code(), c.code) << c.what;
      EXPECT_EQ(plan.order.taken.size(), 90u) << c.what;
      reached.insert(plan.order.taken.begin(), plan.order.taken.end());
    }
    EXPECT_EQ(reached.size(), listed.size()) << c.what;
    // Where the pass takes every message, the queue is in nobody's way.
    c.obstruct(netmail);
    EXPECT_FALSE(PlanPass(netmail, netmail.List("*.MSG"), 100, true, kSecond).obstacle) << c.what;
  }
}

}  // namespace
}  // namespace zephanor::driver
