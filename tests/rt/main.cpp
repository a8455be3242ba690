#include "RealtimeCounters.h"

#include "../TestMain.h"

// A test program of its own: it replaces the global allocation functions (or, under sanitizers,
// installs allocation hooks) to count what the audio thread allocates.
int main (int argc, char** argv)
{
    rtcount::install();
    return undulor::test::runAllTests (argc, argv);
}
