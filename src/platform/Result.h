#pragma once

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

// Why something could not be done: the error the system reported, and where the program knows
// more than that code says, the reason in the user's words, which then stands for it. A library
// that says more than its code, such as SQLite, leaves its own words in `detail`, for the user's
// text to quote. Where one failure came of another, such as a damaged file that could not be
// renamed out of the way, the one underneath is its `cause`.
struct Error {
    explicit Error(std::error_code code) : code(code) {}
    explicit Error(std::string reason) : reason(std::move(reason)) {}
    Error(std::error_code code, std::string detail) : code(code), detail(std::move(detail)) {}
    Error(std::error_code code, std::string detail, Error cause)
        : code(code),
          detail(std::move(detail)),
          cause(std::make_shared<const Error>(std::move(cause))) {}

    std::error_code code;
    std::string reason;
    std::string detail;
    std::shared_ptr<const Error> cause;  // nothing for most errors

    bool operator==(const Error& other) const {
        return code == other.code && reason == other.reason && detail == other.detail &&
               (cause && other.cause ? *cause == *other.cause : cause == other.cause);
    }
};

// A value, or the Error that kept it from being made: the one way the program's functions that
// can fail report it. The compilers the program is built with have no std::expected yet; this is
// the small part of it the program uses, under the same names.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Asking a failed result for its value, or a good one for its error, throws.
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

// Success, or the Error that kept it from succeeding.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool has_value() const { return !error_; }
    explicit operator bool() const { return has_value(); }
    const Error& error() const { return error_.value(); }

private:
    std::optional<Error> error_;
};

// Success for an empty code, the code's Error otherwise: where a system call's way of reporting
// meets the program's.
inline Result<void> resultOf(std::error_code code) {
    if (code) {
        return Error(code);
    }
    return {};
}
