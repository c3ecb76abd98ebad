#include "tests/support/QuickTestSupport.h"

int main(int argc, char** argv) { return Tollgard::Tests::RunQuickTests(argc, argv); }
