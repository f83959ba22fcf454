#pragma once

// What the end-to-end tests share: child processes (the program, the window manager), shell
// commands (xdotool) and the wait for the window manager.

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A child process, ended when the object goes; its standard output can be read line by line.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv, bool readOutput = false) {
        int fds[2] = {-1, -1};
        if (readOutput && pipe(fds) != 0)
            return;
        fPid = fork();
        if (fPid == 0) {
            if (readOutput) {
                dup2(fds[1], 1);
                close(fds[0]);
                close(fds[1]);
            }
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (readOutput) {
            close(fds[1]);
            fOut = fdopen(fds[0], "r");
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (fPid > 0 && !fReaped) {
            kill(fPid, SIGTERM);
            waitpid(fPid, nullptr, 0);
        }
        if (fOut)
            fclose(fOut);
    }

    // Reads lines until one equals the expected line; false at the end of the output.
    bool WaitForLine(const std::string& expected, std::vector<std::string>* seen = nullptr) {
        std::string line;
        return ReadUntil([&](const std::string& read) { return read == expected; }, line, seen);
    }
    // Reads lines until one starts with the prefix and returns it; "" at the end of the output.
    std::string WaitForLineStartingWith(const std::string& prefix,
                                        std::vector<std::string>* seen = nullptr) {
        std::string line;
        ReadUntil([&](const std::string& read) { return read.rfind(prefix, 0) == 0; }, line, seen);
        return line;
    }
    int Wait() {
        int status = 0;
        waitpid(fPid, &status, 0);
        fReaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Reads lines, each echoed and kept in `seen`, until one is `wanted`, which goes into
    // `found`; false at the end of the output.
    template <typename Wanted>
    bool ReadUntil(Wanted wanted, std::string& found, std::vector<std::string>* seen) {
        char buffer[4096];
        while (fOut && fgets(buffer, sizeof buffer, fOut)) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            std::fprintf(stderr, "  demo: %s\n", line.c_str());
            if (seen)
                seen->push_back(line);
            if (wanted(line)) {
                found = line;
                return true;
            }
        }
        return false;
    }
    pid_t fPid = -1;
    FILE* fOut = nullptr;
    bool fReaped = false;
};

// Runs a command and returns its standard output.
inline std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Waits until the window manager has started: openbox runs its start-up command only once it
// manages the screen, and that command writes into the pipe. (Its check property on the root
// window comes earlier, while it is still starting: a window mapped then is never managed.)
inline bool WaitForWindowManager(const std::string& pipe) {
    std::ifstream ready(pipe); // opening waits for the writer
    std::string line;
    return bool(std::getline(ready, line));
}
