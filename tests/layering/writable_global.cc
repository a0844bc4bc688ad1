// A library that breaks the rules: a writable variable the whole program
// could reach, and a function that keeps one of its own.
namespace zephanor::fixture {
int Counter = 1;

int& Screen() {
  static int screen = 0;
  return screen;
}
}  // namespace zephanor::fixture
