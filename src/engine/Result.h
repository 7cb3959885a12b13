#pragma once

#include <optional>
#include <string>
#include <utility>

namespace engine {

// A recoverable failure: a message for the log or the user.
struct Error {
    std::string message;
};

// The outcome of an operation that can fail on outside input (files, the store, the command
// line): a value, or an error with its message.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_error(std::move(error.message)) {}

    bool Ok() const { return m_value.has_value(); }
    explicit operator bool() const { return Ok(); }
    T& Value() { return *m_value; }
    const T& Value() const { return *m_value; }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }
    const std::string& ErrorMessage() const { return m_error; }

private:
    std::optional<T> m_value;
    std::string m_error;
};

// The outcome of an operation with nothing to return.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : m_failed(true), m_error(std::move(error.message)) {}
    static Status Success() { return Status(); }

    bool Ok() const { return !m_failed; }
    explicit operator bool() const { return Ok(); }
    const std::string& ErrorMessage() const { return m_error; }

private:
    bool m_failed = false;
    std::string m_error;
};

}  // namespace engine
