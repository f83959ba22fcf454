#pragma once

// Runs the real program inside the test process: the application object is made on a thread
// of its own (which becomes the toolkit thread, as main's thread does), in a fresh working
// directory, and its loop runs until the program quits. The test thread then acts like one
// more window thread: it reads and writes the application's data only under its lock, and
// only after harness::WaitIdle().

#include "core/KalmenoApp.h"
#include "tests/harness/Harness.h"

#include "platform/BWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

// A fresh directory under /tmp that becomes the working directory for one test; the previous
// working directory comes back and the directory is removed afterwards.
class ScratchWorkingDirectory {
public:
    ScratchWorkingDirectory() : previous(std::filesystem::current_path()) {
        char name[] = "/tmp/kalmeno-app-XXXXXX";
        const char* made = mkdtemp(name);
        path = made ? made : "";
        if (made)
            std::filesystem::current_path(path);
    }
    ~ScratchWorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    ScratchWorkingDirectory(const ScratchWorkingDirectory&) = delete;
    ScratchWorkingDirectory& operator=(const ScratchWorkingDirectory&) = delete;

    std::filesystem::path previous;
    std::string path;
};

// The program from its start-up to its end.
class KalmenoRun {
public:
    // Makes the application object (start-up: directories, stores, configuration, launcher)
    // and runs its loop; returns once the launcher is shown and everything is idle.
    KalmenoRun() {
        loop = std::thread([this] {
            auto* program = new KalmenoApp();
            made.set_value(program);
            program->Run();
            delete program;
        });
        app = made.get_future().get();
        harness::WaitIdle();
    }
    // A program the test did not end is closed the way the harness closes windows.
    ~KalmenoRun() {
        if (!loop.joinable())
            return;
        harness::CloseAllWindows();
        app->PostMessage(B_QUIT_REQUESTED);
        loop.join();
    }
    KalmenoRun(const KalmenoRun&) = delete;
    KalmenoRun& operator=(const KalmenoRun&) = delete;

    // Waits for the program to end after it was asked to quit: its loop has returned (every
    // window has closed) and the application object is destroyed. A program that does not
    // end shows as the test's timeout. (The harness's WaitIdle is no help here: it does not
    // settle once the application is gone.)
    void WaitEnded() {
        loop.join();
        app = nullptr;
    }

    BWindow* Launcher() const { return harness::FindWindow("Kalmeno 0.6.1"); }

    KalmenoApp* app = nullptr;
    std::promise<KalmenoApp*> made;
    std::thread loop;
};

using DataGuard = std::lock_guard<std::recursive_mutex>;

// --- Data files written and read byte by byte, independently of the program's own code. ---

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A big-endian word as a data file holds it.
inline std::string Word(unsigned value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return std::string(bytes, 4);
}

// A four-letter tag as it stands in a file.
inline std::string Code(const char (&tag)[5]) {
    return std::string(tag, 4);
}

// A tagged string item: tag, length, bytes.
inline std::string Item(const char (&tag)[5], const std::string& text) {
    return Code(tag) + Word(unsigned(text.size())) + text;
}

// A whole tagged data file: magic, version, body length, body.
inline std::string DataFile(const char (&magic)[5], unsigned version, const std::string& body) {
    return Code(magic) + Word(version) + Word(unsigned(body.size())) + body;
}

inline std::string GoodsRecord(const std::string& name, const std::string& price,
                               const std::string& unit, const std::string& vat) {
    return Item("tNaz", name) + Item("tCen", price) + Item("tJed", unit) + Item("tSVt", vat) +
           Code("tEND");
}

inline std::string ContractorRecord(const std::string& name, const std::string& town) {
    return Item("oNaz", name) + Item("oAdr", "ul. Długa 5") + Item("oKod", "30-001") +
           Item("oMia", town) + Item("oIDn", "677-00-11-222") + Item("oBnk", "PKO") +
           Item("oNrK", "12 3456") + Code("oEND");
}

inline std::string PostalRecord(const std::string& code, const std::string& town) {
    return Item("kKod", code) + Item("kMst", town) + Code("kEnd");
}

// A configuration file as the program writes it: all eighteen items in their order.
struct ConfigValues {
    unsigned fNum = 1;
    std::string texts[8]; // sNaz, sAdr, sKdP, sMia, sNID, sBnk, sKnt, fMie
    unsigned switches[4] = {1, 1, 1, 1};
};

inline std::string ConfigFile(const ConfigValues& v) {
    std::string body = Code("fNum") + Word(v.fNum);
    const char* tags[8] = {"sNaz", "sAdr", "sKdP", "sMia", "sNID", "sBnk", "sKnt", "fMie"};
    for (int i = 0; i < 8; ++i)
        body += std::string(tags[i], 4) + Word(unsigned(v.texts[i].size())) + v.texts[i];
    const char* switchTags[4] = {"dTow", "dKon", "dKod", "uKod"};
    for (int i = 0; i < 4; ++i)
        body += std::string(switchTags[i], 4) + Word(v.switches[i]);
    return DataFile("conf", 1, body);
}
