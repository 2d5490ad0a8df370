// What a step of the host answers: its value, or the exit status and the one sentence for the user.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "z8/base/exit_status.h"

namespace z8 {

// Why a step failed: the status z8_host exits with and a whole sentence (ending in a full
// stop) for standard error, without the program's name.
struct Failure {
  ExitStatus status = ExitStatus::internalError;
  std::string message;
};

// The value of a step whose only answer is that it passed.
struct Passed {};

template <typename T = Passed>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : state_(std::move(value)) {}
  Outcome(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  const Failure& failure() const { return std::get<Failure>(state_); }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace z8
