/*
 * Runs a Python script as a child process with the URI as its argument and turns its output into
 * fields. RunReader collects the child's standard output through a pipe and reports the exit code;
 * ReadThroughLibtorrent splits the output by lines, or keeps it as the error text when the code is
 * not 0.
 */
#include "tests/support/magnet_reader.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <sstream>

extern char** environ;

namespace varnel::test {
namespace {

// The reader's standard output; the URI goes as one argument, no shell in between.
std::string RunReader(const std::string& uri, int& exitCode) {
    std::array<int, 2> pipeEnds{};
    if (pipe(pipeEnds.data()) != 0) {
        exitCode = -1;
        return "error: no pipe";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end; both original descriptors are
    // then surplus and closed.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::string python = "/usr/bin/python3";
    std::string script = VARNEL_MAGNET_READER_SCRIPT;
    std::string argument = uri;
    char* argv[] = {python.data(), script.data(), argument.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before the loop below: while it is open, read
    // never reports the end of the output.
    close(pipeEnds[1]);
    std::string output;
    std::array<char, 4096> buffer{};
    for (ssize_t got = 0; (got = read(pipeEnds[0], buffer.data(), buffer.size())) > 0;) {
        output.append(buffer.data(), static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    // The output is drained before waiting, because a child blocked on a full pipe would never
    // exit. After a failed spawn there is no child, so `pid` is not waited for.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) {
        exitCode = -1;
        return "error: the reader did not run";
    }
    // A child ended by a signal has no exit code and counts as -1.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

}  // namespace

MagnetFields ReadThroughLibtorrent(const std::string& uri) {
    int exitCode = 0;
    const std::string output = RunReader(uri, exitCode);
    MagnetFields fields;
    if (exitCode != 0) {
        fields.error = output.empty() ? "error: exit code " + std::to_string(exitCode) : output;
        return fields;
    }
    std::istringstream lines(output);
    std::getline(lines, fields.infoHash);
    std::getline(lines, fields.name);
    // The first line is the hash and the second the name, so every line from the third on is a
    // tracker.
    for (std::string tracker; std::getline(lines, tracker);) {
        fields.trackers.push_back(tracker);
    }
    return fields;
}

}  // namespace varnel::test
