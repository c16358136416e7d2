// duvesk in a window: the run of duvesk.cpp over the real display, in the
// current directory; takes no arguments. Exit status 0 after a normal run (or
// Escape), 1 after a fatal stop or when no window can be opened.
#include "core/program_main.h"
#include "duvesk/duvesk.h"

int main() { return plot::runInWindow("duvesk", plot::runDuvesk); }
