#pragma once
// The engine's exceptions, thrown by value and caught by reference.
//  - OCErrorException: an error the player sees in the error box.
//  - exitException / loadException: control flow out of a script-thread wait.
#include "base/ScanString.h"

#include <cstdint>

class OCException {
public:
    explicit OCException(uint32_t code = 0) : m_code(code) {}
    virtual ~OCException() = default;
    uint32_t code() const { return m_code; }

private:
    uint32_t m_code;
};

class OCErrorException : public OCException {
public:
    // The message is byte text in the game's code page.
    OCErrorException(uint32_t code, ScanString message)
        : OCException(code), m_message(std::move(message)) {}
    const ScanString& message() const { return m_message; }

private:
    ScanString m_message;
};

// NOLINTBEGIN(readability-identifier-naming): the engine has always spelt these in lower case.
class exitException : public OCException {
public:
    exitException() : OCException(0) {}
};

class loadException : public OCException {
public:
    loadException() : OCException(0) {}
};
// NOLINTEND(readability-identifier-naming)

// Builds an OCErrorException whose message is given in UTF-8 and converted once to the
// game's code page, the form every engine text takes.
OCErrorException errorFromUtf8(uint32_t code, std::string_view utf8Message);
