#include "driver/run_sequence.h"

int main(int argc, char** argv) { return zephanor::driver::RunProgram(argc, argv); }
