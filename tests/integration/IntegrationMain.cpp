#include "LimitedAddressSpace.h"
#include "TestRun.h"

#include <string_view>

// The same binary serves as the child that one bundle test starts in a
// limited address space.
int main (int argc, char** argv)
{
    if (argc > 1 && std::string_view (argv[1]) == testing_support::limitedChildFlag)
        return testing_support::runLimitedChild (argc, argv);

    return testing_support::runAllTests (argc, argv);
}
