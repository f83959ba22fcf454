/*
 * Gives a test a running KSeF server and a data folder that leads the client to it. The
 * constructor starts the server through a script and fills settings from the server.json found
 * afterwards; WriteDataFolder saves them, Invoice adds archive files, and Control, Fault and Calls
 * steer and question the server through the same script. Check started first, since Token, File
 * and KeyPassword read what server.json held. WriteDataFolder must come before Invoice, because it
 * makes the archive folder, and again after a change of settings that should reach the disk.
 */
#pragma once

#include "core/KLConfig.h"
#include "invoice/Faktura.h"
#include "ksef/net/KsefUstawienia.h"
#include "tests/ksef/KsefInvoices.h"
#include "tests/ksef/net/TestKeys.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

// A KSeF server of the test's own on 127.0.0.1 (tests/ksefserver), started in a folder of
// the test and stopped with it, and a data folder ".kalmeno" whose KSeF settings point at it
// through its own test authority. The seller's NIP of the invoices is the server's.
class LocalKsef {
public:
    static constexpr const char* kNip = "5260250274";

    LocalKsef() {
        const std::string command = "bash '" KALMENO_KSEF_SERVER_SCRIPT "' start '" +
                                    serverDir.path.string() + "' --nip " + kNip + " >/dev/null";
        // std::system waits for the start command to end, so server.json is read only after the
        // script has reported success.
        started = std::system(command.c_str()) == 0;
        if (started)
            info = nlohmann::json::parse(ReadAll(serverDir.File("server.json")), nullptr, false);
        // With exceptions turned off, parse gives a discarded value for bad JSON. That is not an
        // object, so a broken server.json counts as a server that did not start.
        started = started && info.is_object();
        settings.addresses[0] = Url();
        settings.caFile = started ? info["caFile"].get<std::string>() : "";
        settings.timeoutMs = 10000;
        settings.retryFirstMs = 50;
        settings.waitMs = 20000;
    }
    ~LocalKsef() {
        // The destructor body runs before the members are destroyed, so serverDir still exists
        // while the script stops the server.
        std::system(("bash '" KALMENO_KSEF_SERVER_SCRIPT "' stop '" + serverDir.path.string() + "'")
                        .c_str());
    }
    // A copy would stop the same server a second time, while the other object still uses it.
    LocalKsef(const LocalKsef&) = delete;
    LocalKsef& operator=(const LocalKsef&) = delete;

    std::string Url() const { return started ? info["url"].get<std::string>() : ""; }
    // The role is a key of "files" in server.json, not a file name. It must exist there, because
    // operator[] on a const json does not add missing keys.
    std::string File(const char* role) const { return info["files"][role].get<std::string>(); }
    std::string Token() const { return info["ksefToken"].get<std::string>(); }
    std::string KeyPassword() const { return info["keyPassword"].get<std::string>(); }
    std::string DataDir() const { return dataDir.File(".kalmeno"); }

    // One call of the server's control interface; its answer.
    nlohmann::json Control(const std::string& method, const std::string& path,
                           const std::string& body = {}) {
        // Each call overwrites this one file, so the answer is read before the next call is made.
        const std::string out = serverDir.File("control.out");
        std::string command = "bash '" KALMENO_KSEF_SERVER_SCRIPT "' control '" +
                              serverDir.path.string() + "' " + method + " " + path;
        // The body stands between single quotes in the shell command, so it must not contain one
        // itself.
        if (!body.empty())
            command += " '" + body + "'";
        EXPECT_EQ(std::system((command + " >" + out).c_str()), 0) << command;
        return nlohmann::json::parse(ReadAll(out), nullptr, false);
    }
    void Fault(const std::string& endpoint, const std::string& kind, int count = 1,
               const std::string& arg = {}) {
        // Joined by hand without escaping, and arg goes in without quotes, so it must be valid
        // JSON: count 2 and arg "503" end in "count":2,"arg":503.
        std::string body = "{\"endpoint\":\"" + endpoint + "\",\"kind\":\"" + kind +
                           "\",\"count\":" + std::to_string(count);
        if (!arg.empty())
            body += ",\"arg\":" + arg;
        Control("POST", "/faults", body + "}");
    }
    int Calls(const std::string& endpoint) {
        nlohmann::json state = Control("GET", "/state");
        const nlohmann::json& calls = state["calls"];
        // An endpoint that was not called has no entry in the counts, hence 0.
        return calls.contains(endpoint) ? calls[endpoint].get<int>() : 0;
    }

    // The data folder: configuration with the seller's NIP, the KSeF settings and the token.
    void WriteDataFolder(bool withCertificate = false) {
        ::mkdir(DataDir().c_str(), 0700);
        ::mkdir((DataDir() + "/archiwum").c_str(), 0700);
        // The results of mkdir above are ignored, so the folder may already exist and a test can
        // call this again.
        KLConfig config;
        config.sNID = KLString(kNip);
        config.SaveToFile((DataDir() + "/config.dat").c_str());
        // Stored in settings too, so a later call with the default turns the certificate login off
        // again.
        settings.withCertificate = withCertificate;
        int error = 0;
        EXPECT_TRUE(settings.Save(KsefUstawienia::PathIn(DataDir()), error));
        EXPECT_TRUE(KsefUstawienia::SaveToken(KsefUstawienia::TokenPathIn(DataDir()),
                                              Secret(Token()), error));
    }

    // An invoice of the server's seller numbered `number`, saved as an archive file; its path.
    std::string Invoice(const std::string& number, void (*change)(Faktura&) = nullptr) {
        Faktura faktura;
        FillExportableInvoice(faktura);
        faktura.number = KLString(number.c_str());
        faktura.seller.idNumber = KLString(kNip);
        // Runs after the number and NIP are set, so a test can override them, and before the file
        // name is taken from the invoice.
        if (change)
            change(faktura);
        std::string path = DataDir() + "/archiwum/" + faktura.GetFileName().data;
        // GetFileName may bring a folder of its own; only the part from the last slash is kept and
        // put straight under archiwum. A slash is always found, as the path built above has one.
        const size_t slash = path.rfind('/');
        path = DataDir() + "/archiwum" + path.substr(slash);
        EXPECT_TRUE(faktura.SaveToFile(path.c_str()));
        return path;
    }

    TempDir serverDir;
    TempDir dataDir;
    nlohmann::json info;
    bool started = false;
    KsefUstawienia settings;
};
