/*
 * Drives the X display from outside by spawning xdotool and ImageMagick's import as child
 * processes through runCommand, which collects their merged standard output and error through a
 * pipe under a deadline. Input and capture go through runOrDie, which ends the whole process when
 * a tool fails or times out, while findProblem and findWindows use runCommand directly so a
 * failure becomes a message or an empty list. Every call spawns and reaps its own child, so calls
 * share no state.
 */
#include "XSession.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace window_testing
{
namespace
{
// One deadline for the whole command, measured from spawning to end of output.
constexpr int commandTimeoutMs = 20000;

struct CommandResult
{
    // True only when the output reached end of file and the child then exited normally.
    bool finished = false;
    int exitCode = -1;
    juce::String output;
};

// Runs a program and collects what it prints. JUCE's ChildProcess is not
// used: it closes its pipe twice, which in a process with other threads can
// close a file that one of them has just opened (the plug-in's fonts or
// preset files).
CommandResult runCommand (const juce::StringArray& command)
{
    CommandResult result;
    int pipeHandles[2];
    // Close-on-exec keeps both ends out of any other program spawned meanwhile; the copies dup2
    // makes onto the child's stdout and stderr lose that flag, so only this child inherits the
    // write end.
    if (pipe2 (pipeHandles, O_CLOEXEC) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeHandles[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, pipeHandles[1], STDERR_FILENO);

    std::vector<std::string> arguments;
    for (const auto& argument : command)
        arguments.push_back (argument.toStdString());
    // These pointers point into the strings of arguments, which must outlive the spawn call.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    pid_t child = 0;
    const auto spawned = posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    // The parent drops its copy of the write end; otherwise read would never see end of file after
    // the child exits.
    close (pipeHandles[1]);

    if (spawned)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) commandTimeoutMs;
        juce::MemoryOutputStream output;
        char buffer[4096];
        for (;;)
        {
            pollfd readable{pipeHandles[0], POLLIN, 0};
            // Recomputed every pass, so a retry after EINTR waits only for what is left of the
            // deadline.
            const auto remaining = (int) deadline - (int) juce::Time::getMillisecondCounter();
            if (remaining <= 0)
                break;
            const auto ready = poll (&readable, 1, remaining);
            if (ready < 0 && errno == EINTR)
                continue;
            // A timeout (0) or a poll error stops reading with finished still false.
            if (ready <= 0)
                break;
            const auto count = read (pipeHandles[0], buffer, sizeof (buffer));
            // End of file, and also a read error, is taken as the child having finished.
            if (count <= 0)
            {
                result.finished = true;
                break;
            }
            output.write (buffer, (size_t) count);
        }

        // A child that has not closed its output is killed first, so waitpid cannot block past the
        // deadline.
        if (!result.finished)
            kill (child, SIGKILL);
        int status = 0;
        waitpid (child, &status, 0);
        // A killed child is not WIFEXITED, so it reports unfinished with exit code -1.
        result.finished = result.finished && WIFEXITED (status);
        result.exitCode = result.finished ? WEXITSTATUS (status) : -1;
        result.output = output.toString();
    }

    close (pipeHandles[0]);
    return result;
}

// Input that does not reach the display leaves the test's later checks
// meaningless, so a failing tool ends the test run at once.
void runOrDie (const juce::StringArray& command)
{
    const auto result = runCommand (command);
    if (!result.finished || result.exitCode != 0)
    {
        std::fprintf (stderr, "\nwindow tests: '%s' failed: %s\n", command.joinIntoString (" ").toRawUTF8(),
                      result.output.toRawUTF8());
        std::fflush (stderr);
        // _Exit ends the process without running exit handlers or flushing other streams, hence
        // the explicit flush.
        std::_Exit (1);
    }
}

juce::String coordinate (int value) { return juce::String (value); }
} // namespace

juce::String XSession::findProblem()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return "no X display: run the window tests under xvfb-run (ctest -L window does)";

    // Querying the display geometry proves xdotool is installed and can connect to DISPLAY.
    const auto geometry = runCommand ({"xdotool", "getdisplaygeometry"});
    if (!geometry.finished || geometry.exitCode != 0)
        return "xdotool cannot reach the display (Debian package xdotool): " + geometry.output;

    const auto version = runCommand ({"import", "-version"});
    if (!version.finished || version.exitCode != 0)
        return "ImageMagick's import is missing (Debian package imagemagick)";

    return {};
}

void XSession::moveTo (juce::Point<int> p) { runOrDie ({"xdotool", "mousemove", coordinate (p.x), coordinate (p.y)}); }

void XSession::click (juce::Point<int> p)
{
    runOrDie ({"xdotool", "mousemove", coordinate (p.x), coordinate (p.y), "click", "1"});
}

void XSession::pressKey (const juce::String& keyName) { runOrDie ({"xdotool", "key", keyName}); }

void XSession::type (const juce::String& text) { runOrDie ({"xdotool", "type", "--delay", "30", text}); }

std::vector<ScreenWindow> XSession::findWindows (const juce::String& name)
{
    // No match is no failure here: xdotool then prints nothing and exits 1.
    const auto result = runCommand (
        {"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$", "getwindowgeometry", "--shell", "%@"});

    std::vector<ScreenWindow> windows;
    ScreenWindow current;
    // The code starts a record at each WINDOW line, fills it from X, Y, WIDTH and HEIGHT, and
    // stores it at the SCREEN line; no output, as with no match, gives an empty list.
    for (const auto& line : juce::StringArray::fromLines (result.output))
    {
        const auto key = line.upToFirstOccurrenceOf ("=", false, false);
        const auto value = line.fromFirstOccurrenceOf ("=", false, false);
        if (key == "WINDOW")
            current = {value, {}};
        else if (key == "X")
            current.bounds.setX (value.getIntValue());
        else if (key == "Y")
            current.bounds.setY (value.getIntValue());
        else if (key == "WIDTH")
            current.bounds.setWidth (value.getIntValue());
        else if (key == "HEIGHT")
            current.bounds.setHeight (value.getIntValue());
        else if (key == "SCREEN")
            windows.push_back (current);
    }
    return windows;
}

juce::Image XSession::capture (juce::Rectangle<int> area)
{
    const auto file = juce::File::createTempFile (".png");
    // The crop geometry is WIDTHxHEIGHT+X+Y; +repage drops the crop offset so the saved picture
    // starts at 0, 0.
    runOrDie ({"import", "-window", "root", "-crop",
               juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" +
                   juce::String (area.getX()) + "+" + juce::String (area.getY()),
               "+repage", file.getFullPathName()});

    // An unreadable file yields an invalid Image, which is returned as it is.
    auto image = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    return image;
}
} // namespace window_testing
