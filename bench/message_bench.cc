// The cost of one message in memory: reading its lines, building the
// formatted bytes, upper-casing for the judgement.

#include <benchmark/benchmark.h>

#include <string>

#include "core/text.h"
#include "message/message_record.h"
#include "message/stored_message.h"

namespace zephanor::message {
namespace {

// Bytes of a stored message: a zeroed header with names at offsets 0 and 36, two kludge lines, the
// body and a closing NUL. Sample(20, 72) has a body of 20 * 73 = 1460 bytes, counting each
// carriage return.
std::string Sample(int lines, int lineLength) {
  std::string m(kHeaderSize, '\0');
  m.replace(0, 8, "John Doe");
  m.replace(36, 5, "Sysop");
  m += "\x01MSGID: 2:250/9 5f3a2b11\r\x01REPLYADDR jane@example.org\r";
  for (int i = 0; i < lines; ++i) m += std::string(lineLength, 'x') + "\r";
  m += '\0';
  return m;
}

void BM_ReadWholeMessage(benchmark::State& state) {
  const std::string bytes = Sample(static_cast<int>(state.range(0)), 72);
  for (auto _ : state) {
    // A fresh record for each pass, so no pass starts from lines an earlier one read; its
    // construction is timed too.
    MessageRecord msg;
    MessageReader reader(msg);
    reader.Load(bytes);
    reader.ReadScanWindow(20);
    reader.ReadRest();
    benchmark::DoNotOptimize(msg.WriteLast);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ReadWholeMessage)->Arg(20)->Arg(200)->Arg(8000);

void BM_FormattedBytes(benchmark::State& state) {
  MessageRecord msg;
  MessageReader reader(msg);
  // The reading is done once, before the loop, so only FormattedBytes is timed.
  reader.Load(Sample(static_cast<int>(state.range(0)), 72));
  reader.ReadScanWindow(20);
  reader.ReadRest();
  const std::string note = NoteLine("2:250/1", "12-22-2026", "14:02:31");
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormattedBytes(msg.MsgLines, msg.WriteLast, "jane@example.org", note));
  }
}
BENCHMARK(BM_FormattedBytes)->Arg(20)->Arg(8000);

void BM_UpperCaseLine(benchmark::State& state) {
  // All lower case, so every character has to be changed.
  const std::string line(72, 'r');
  for (auto _ : state) benchmark::DoNotOptimize(core::UpperCase(line));
}
BENCHMARK(BM_UpperCaseLine);

}  // namespace
}  // namespace zephanor::message
