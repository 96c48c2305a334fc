// The wrapper every logged failure goes through, and the framework's argument failures.
//
// Sections
//   1. Type names        - readable names of C++ types for log lines.
//   2. Argument failures - ArgumentNullException, ArgumentException (raised to callers of direct calls).
//   3. CatchedException  - "prefix TypeName - message", with the inner failure's stack text.
//
// Type names. A log line names a failure by the short name of its thrown type: the demangled dynamic type
// without namespaces or enclosing classes, so std::invalid_argument reads "invalid_argument",
// kelo::AwakeStatic::SkipAwakeStatic reads "SkipAwakeStatic" and a thrown int reads "int". A failure type
// of the framework may name itself instead (KeloFailure::TypeName), so the names read the same wherever
// the program was built.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. Type names
// ---------------------------------------------------------------------------------------------------------

// The demangled name with namespaces ("kelo::CoroutineHandler").
std::string FullTypeName(const std::type_info& type);
// The demangled name without namespaces and enclosing classes ("CoroutineHandler").
std::string ShortTypeName(const std::type_info& type);
template <class T>
std::string FullTypeName() {
  return FullTypeName(typeid(T));
}
template <class T>
std::string ShortTypeName() {
  return ShortTypeName(typeid(T));
}

// A failure type of the framework with a stable name of its own.
class KeloFailure {
 public:
  virtual ~KeloFailure() = default;
  // The name used in log lines.
  virtual std::string_view TypeName() const = 0;
};

// Short type name and message of a caught failure (a std::exception's what(); "" for other types).
struct FailureText {
  std::string type;
  std::string message;
  std::string stack;  // the stack text of a wrapped CatchedException, else ""
};
FailureText DescribeFailure(std::exception_ptr e);
FailureText DescribeFailure(const std::exception& e);

// ---------------------------------------------------------------------------------------------------------
// 2. Argument failures
// ---------------------------------------------------------------------------------------------------------

// A required argument was absent. Message: "Value cannot be null. (Parameter '<name>')".
class ArgumentNullException : public std::invalid_argument, public KeloFailure {
 public:
  explicit ArgumentNullException(std::string param_name);
  std::string_view TypeName() const override { return "ArgumentNullException"; }
  // The argument's name.
  const std::string& ParamName() const { return param_; }

 private:
  std::string param_;
};

// An argument had a value the call cannot take. Message: "<message> (Parameter '<name>')".
class ArgumentException : public std::invalid_argument, public KeloFailure {
 public:
  ArgumentException(std::string message, std::string param_name);
  std::string_view TypeName() const override { return "ArgumentException"; }
  const std::string& ParamName() const { return param_; }

 private:
  std::string param_;
};

// ---------------------------------------------------------------------------------------------------------
// 3. CatchedException
// ---------------------------------------------------------------------------------------------------------

// Wraps a caught failure for logging. Message: prefix, one space, the short type name of the failure,
// " - ", its message. Stack text: the inner stack text with every " (at <00000000000000000000000000000000>:0)"
// removed, then a line break and "^^^" (C++ failures carry no stack of their own, so usually just that).
class CatchedException : public std::exception, public KeloFailure {
 public:
  CatchedException(std::string_view prefix, std::exception_ptr e);
  CatchedException(std::string_view prefix, const std::exception& e);

  const char* what() const noexcept override { return message_.c_str(); }
  std::string_view TypeName() const override { return "CatchedException"; }
  // The inner failure's stack text, cleaned, with "\n^^^" at its end.
  const std::string& StackTrace() const { return stack_; }
  // The short type name and message of the wrapped failure.
  const std::string& InnerType() const { return inner_type_; }
  const std::string& InnerMessage() const { return inner_message_; }

 private:
  void Build(std::string_view prefix, const FailureText& inner);
  std::string message_;
  std::string stack_;
  std::string inner_type_;
  std::string inner_message_;
};

}  // namespace kelo
