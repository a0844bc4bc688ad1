#include "driver/pass_order.h"

#include <gtest/gtest.h>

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

// Passes over a directory of messages that all stay (as formatted ones do in
// place): each is taken within as many passes as the directory needs.
TEST(PassOrderTest, SuccessivePassesReachEveryMessage) {
  platform::MemoryDirectory netmail;
  Names listed;
  for (int i = 1; i <= 10; ++i) {
    listed.push_back(std::to_string(i) + ".msg");
    netmail.PutFile(listed.back(), "x");
  }
  std::set<std::string> reached;
  for (int pass = 0; pass < 3; ++pass) {
    PassOrder order = OrderForPass(netmail.List("*.MSG"), ReadQueue(netmail), 4);
    KeepQueue(netmail, order.left);
    reached.insert(order.taken.begin(), order.taken.end());
  }
  EXPECT_EQ(reached.size(), listed.size());
  // The queue is hidden: no listing takes it for a message.
  EXPECT_EQ(netmail.List("*"), listed);
  EXPECT_TRUE(netmail.FileBytes(std::string(kQueueName)).has_value());

  // A pass that leaves nothing takes the queue away; one that cannot write
  // it goes on.
  KeepQueue(netmail, {});
  EXPECT_FALSE(netmail.FileBytes(std::string(kQueueName)).has_value());
  EXPECT_EQ(ReadQueue(netmail), "");
  netmail.FailNext(platform::MemoryDirectory::Operation::PlaceAs, core::dos::kDiskFull);
  KeepQueue(netmail, {"1.msg"});
  EXPECT_EQ(netmail.HostNames(), listed);
}

}  // namespace
}  // namespace zephanor::driver
