#pragma once
// What a call that can fail gives back: its value, or an error that holds a code for the program's own
// decisions and the text that the page, the user or the log sees unchanged. Shaped like std::expected
// (which this C++20 build does not have): `has_value`, `value`, `error`, `*`, `->`.
//
//   Result<Child> spawn(...);            return Child{...};  or  return fail(error_text(errno), "os");
//   Result<void> hand_over(...);         return {};          or  return fail("the instance did not answer");

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace corvantis {

struct Error {
  std::string code;  // stable: tells failures apart without reading their text
  std::string text;  // shown as it is
  bool operator==(const Error&) const = default;
};

// An error compares equal to a text when its text is that text: what the page would see.
inline bool operator==(const Error& e, std::string_view text) { return e.text == text; }
inline std::ostream& operator<<(std::ostream& out, const Error& e) {
  return out << e.text << " [" << e.code << "]";
}

inline constexpr const char* kFailedCode = "failed";

// The error side of a Result, as std::unexpected is for std::expected.
struct Failure {
  Error error;
};

inline Failure fail(std::string text, std::string code = kFailedCode) {
  return Failure{Error{std::move(code), std::move(text)}};
}
inline Failure fail(Error error) { return Failure{std::move(error)}; }

template <typename T>
class Result {
 public:
  using value_type = T;

  Result() requires std::default_initializable<T> : state_(std::in_place_index<0>) {}
  template <typename U = T>
  requires(std::constructible_from<T, U&&> && !std::same_as<std::remove_cvref_t<U>, Result> &&
           !std::same_as<std::remove_cvref_t<U>, Failure>) Result(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  static Result ok(T value = T()) { return Result(std::move(value)); }
  static Result fail(std::string text, std::string code = kFailedCode) {
    return corvantis::fail(std::move(text), std::move(code));
  }

  bool has_value() const { return state_.index() == 0; }
  bool is_ok() const { return has_value(); }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  template <typename U>
  T value_or(U&& fallback) const& {
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

  // The error; an empty one when there is a value.
  const Error& error() const {
    static const Error none;
    return has_value() ? none : std::get<1>(state_);
  }

 private:
  std::variant<T, Error> state_;
};

template <>
class Result<void> {
 public:
  using value_type = void;

  Result() = default;
  Result(Failure failure) : error_(std::move(failure.error)), failed_(true) {}

  static Result ok() { return {}; }
  static Result fail(std::string text, std::string code = kFailedCode) {
    return corvantis::fail(std::move(text), std::move(code));
  }

  bool has_value() const { return !failed_; }
  bool is_ok() const { return has_value(); }
  explicit operator bool() const { return has_value(); }

  const Error& error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace corvantis
