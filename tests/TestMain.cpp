/*
 * Entry point; it hands argc and argv to runAllTests and returns its result.
 */
#include "TestRun.h"

int main (int argc, char** argv) { return testing_support::runAllTests (argc, argv); }
