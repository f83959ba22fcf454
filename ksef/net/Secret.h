#pragma once

#include <openssl/crypto.h>

#include <string>
#include <utility>

// A token or a key's password: never printed, never copied by accident, wiped when it goes.
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string value) : fValue(std::move(value)) {}
    ~Secret() { Wipe(); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    Secret(Secret&& other) noexcept : fValue(std::move(other.fValue)) { other.Wipe(); }
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) {
            Wipe();
            fValue = std::move(other.fValue);
            other.Wipe();
        }
        return *this;
    }

    bool Empty() const { return fValue.empty(); }
    // Only where the secret is used: sent, or handed to OpenSSL.
    const std::string& Reveal() const { return fValue; }
    void Wipe() {
        if (!fValue.empty())
            OPENSSL_cleanse(fValue.data(), fValue.size());
        fValue.clear();
    }

private:
    std::string fValue;
};
