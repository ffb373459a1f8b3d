// velmora-drive commands that do a back-end operator's work in the middle of a script, so that
// a script walks what the app meets when the server side changes under it.
//
//   admin ARGS   runs "$VELMORA_ADMIN --store $VELMORA_STORE ARGS" (ARGS split at spaces) and
//                fails unless it ends with status 0; its output goes to standard output
//
// The scenario runner sets both: the back-end's admin program and the store its server uses.
// No shell is involved, so nothing in ARGS is interpreted.
#include "Driver.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value) throw DriveFailure(std::string("admin: ") + name + " is not set");
    return value;
}

std::vector<std::string> commandLine(const std::string& args)
{
    std::vector<std::string> words = {environment("VELMORA_ADMIN"), "--store", environment("VELMORA_STORE")};
    std::istringstream in(args);
    for (std::string word; in >> word;) words.push_back(word);
    if (words.size() == 3) throw DriveFailure("admin: expected a command (admin end-sessions 10021)");
    return words;
}

// The exit status of the program, or -1 when it could not be run or did not end by itself.
int runProgram(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::cout.flush();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

const bool registered = [] {
    Driver::registerCommand("admin", [](Driver&, const std::string& args) {
        const auto words = commandLine(args);
        const int status = runProgram(words);
        if (status != 0)
            throw DriveFailure("admin: expected '" + args + "' to succeed, " + words[0] + " ended with status " +
                               std::to_string(status));
    });
    return true;
}();

}  // namespace
