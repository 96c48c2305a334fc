/*
 * Turns an exception into readable type, message and stack text. DescribeFailure gathers the three
 * parts and CatchedException::Build joins them under a prefix. Both constructors take this path,
 * so an exception_ptr and a caught reference to the same standard exception give the same text.
 */
#include "framework/foundation/catched_exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace kelo {

std::string FullTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns memory from malloc, hence std::free; when it fails, the raw type name
  // is used.
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(type.name());
}

std::string ShortTypeName(const std::type_info& type) {
  std::string full = FullTypeName(type);
  // Drop every qualifier outside template brackets: the last "::" at bracket depth 0 ends the prefix.
  int depth = 0;
  std::size_t cut = 0;
  for (std::size_t i = 0; i < full.size(); ++i) {
    char c = full[i];
    if (c == '<' || c == '(')
      ++depth;
    else if (c == '>' || c == ')')
      --depth;
    else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':')
      cut = i + 2;
  }
  // For "kelo::Box<std::string>" cut ends at 6 and the answer is "Box<std::string>"; without a
  // qualifier cut stays 0 and the whole name is returned.
  return full.substr(cut);
}

FailureText DescribeFailure(const std::exception& e) {
  FailureText out;
  if (auto named = dynamic_cast<const KeloFailure*>(&e))
    out.type = std::string(named->TypeName());
  else
    out.type = ShortTypeName(typeid(e));
  out.message = e.what();
  if (auto wrapped = dynamic_cast<const CatchedException*>(&e)) out.stack = wrapped->StackTrace();
  return out;
}

FailureText DescribeFailure(std::exception_ptr e) {
  if (!e) return {"Exception", "", ""};
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return DescribeFailure(ex);
  } catch (...) {
    // A thrown value outside std::exception, such as an int, offers no message; its type is taken
    // from the C++ ABI.
    const std::type_info* t = abi::__cxa_current_exception_type();
    return {t ? ShortTypeName(*t) : "Exception", "", ""};
  }
}

// The base is initialised before param_, so the name is copied into the message before it is moved
// away.
ArgumentNullException::ArgumentNullException(std::string param_name)
    : std::invalid_argument("Value cannot be null. (Parameter '" + param_name + "')"), param_(std::move(param_name)) {}

ArgumentException::ArgumentException(std::string message, std::string param_name)
    : std::invalid_argument(message + " (Parameter '" + param_name + "')"), param_(std::move(param_name)) {}

CatchedException::CatchedException(std::string_view prefix, std::exception_ptr e) { Build(prefix, DescribeFailure(e)); }

CatchedException::CatchedException(std::string_view prefix, const std::exception& e) {
  Build(prefix, DescribeFailure(e));
}

void CatchedException::Build(std::string_view prefix, const FailureText& inner) {
  inner_type_ = inner.type;
  inner_message_ = inner.message;
  message_ = std::string(prefix) + " " + inner.type + " - " + inner.message;
  static constexpr std::string_view kNoise = " (at <00000000000000000000000000000000>:0)";
  std::string stack = inner.stack;
  // The search resumes at the same position, because erasing pulls the following text there.
  for (std::size_t at = stack.find(kNoise); at != std::string::npos; at = stack.find(kNoise, at))
    stack.erase(at, kNoise.size());
  stack_ = stack + "\n^^^";
}

}  // namespace kelo
