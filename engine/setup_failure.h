#pragma once

#include <exception>
#include <string>

namespace zarpel {

// The system's own failure: one immutable, user-facing message. what() is that message, word
// for word, so a generic description of the failure reads exactly as the message.
class SetupFailure : public std::exception {
public:
    explicit SetupFailure(std::string message)
        : message_(std::move(message))
    {
    }

    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

} // namespace zarpel
