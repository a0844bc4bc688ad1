// A library that breaks the rule: a writable variable the whole program
// could reach.
namespace zephanor::fixture {
int Counter = 1;
}  // namespace zephanor::fixture
