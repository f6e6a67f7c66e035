#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace testing_support
{
// Tests never see the real user's folders: each test process gets a fresh
// HOME of its own (CTest runs tests in parallel, and preset tests empty their
// folder), under CTest's test folder or else under /tmp.
// Returns the folder it made, to be removed afterwards.
inline std::string useTestHome()
{
    const char* home = std::getenv ("HOME");
    const auto underTestFolder = home != nullptr && std::string (home).find ("test-home") != std::string::npos;
    const auto base = underTestFolder ? std::string (home) : std::string ("/tmp");

    const auto testHome = base + "/quorvale-test-home-" + std::to_string ((long) getpid());
    setenv ("HOME", testHome.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (testHome + "/.config").c_str(), 1);
    return testHome;
}
} // namespace testing_support
