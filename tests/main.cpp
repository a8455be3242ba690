/*
 * Passes the command line to `runAllTests` and exits with its result.
 */
#include "TestMain.h"

int main (int argc, char** argv)
{
    return undulor::test::runAllTests (argc, argv);
}
