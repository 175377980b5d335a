// The text of a channel's last failure. One store per channel: the channel
// owns it and hands it to its parts, and each failure is written once, where
// it happens.
#pragma once

#include <string>

class CChannelError {
public:
    CChannelError() = default;
    CChannelError(const CChannelError&) = delete;
    CChannelError& operator=(const CChannelError&) = delete;

    // Keeps message as the last failure's text and returns result (an
    // HRESULT or a status), so that a failure is reported in one statement.
    template <class Result>
    Result Fail(Result result, const std::string& message) {
        m_text = message;
        m_fixed = nullptr;
        return result;
    }

    // The same with a text that lives as long as the program, for where
    // making a string could itself fail.
    template <class Result>
    Result FailFixed(Result result, const char* text) noexcept {
        m_fixed = text;
        return result;
    }

    // "" while nothing failed; valid until the next failure.
    const char* Text() const noexcept { return m_fixed ? m_fixed : m_text.c_str(); }

private:
    std::string m_text;
    const char* m_fixed = nullptr;
};
