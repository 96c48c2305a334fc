// Delegate<void(Args...)>: a callable with an identity, so it can be found again in a list.
//
// C++ has no delegates, and std::function cannot be compared. A Delegate is a std::function plus the key
// that says which handler it is:
//   - Delegate::Of(&object, &Class::Method): the key is (object, method). Two delegates of the same method
//     on the same object are equal however often they are made, so such a handler is held once and can be
//     removed by making the pair again. When the object is an engine object (lumo::Object) the delegate
//     holds a weak handle to it and reads as absent once the object is destroyed; it is never called then.
//   - Delegate::Of(&FreeFunction) (or a captureless lambda converted to a function pointer): the key is the
//     function's address.
//   - Delegate(lambda) or Delegate::Lambda(lambda): every construction makes a new unique key (a token).
//     Keep the Delegate (or its Token()) to remove it later; two separately made lambda delegates are
//     never equal, even when their code is the same.
// Copying a Delegate copies its key: a copy is equal to the original.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/engine.h"

namespace kelo {

template <class Sig>
class Delegate;

namespace delegate_detail {
// Next token of a lambda delegate; shared by every signature, safe from any thread.
std::uint64_t NextToken();
}  // namespace delegate_detail

template <class... Args>
class Delegate<void(Args...)> {
 public:
  using Function = std::function<void(Args...)>;

  // An absent delegate (calls nothing, reads false).
  Delegate() = default;
  Delegate(std::nullptr_t) {}
  // A lambda or other callable: a new unique identity.
  template <class F>
  requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, Delegate> &&
           !std::is_same_v<std::decay_t<F>, std::nullptr_t> && !std::is_pointer_v<std::decay_t<F>>) Delegate(F&& f)
      : fn_(std::forward<F>(f)) {
    if (fn_) token_ = delegate_detail::NextToken();
  }
  // A free function: identity is its address. A null pointer gives an absent delegate.
  Delegate(void (*f)(Args...)) {
    if (!f) return;
    fn_ = f;
    std::memcpy(method_.data(), &f, sizeof f);
    type_ = &typeid(f);
  }

  // Same as the constructor from a callable (explicit at call sites).
  template <class F>
  static Delegate Lambda(F&& f) {
    return Delegate(Function(std::forward<F>(f)));
  }
  // A free function.
  static Delegate Of(void (*f)(Args...)) { return Delegate(f); }
  // `method` called on `object`; identity is the pair.
  template <class C, class M>
  requires std::is_member_function_pointer_v<M>
  static Delegate Of(C* object, M method) {
    static_assert(sizeof(M) <= sizeof(std::array<unsigned char, 16>), "member pointer too large");
    Delegate d;
    if (!object || !method) return d;
    d.object_ = static_cast<const void*>(object);
    d.type_ = &typeid(M);
    std::memcpy(d.method_.data(), &method, sizeof method);
    if constexpr (std::is_base_of_v<lumo::Object, C>) {
      lumo::Ref<C> ref(object);
      d.alive_ = [ref] { return static_cast<bool>(ref); };
    }
    d.fn_ = [object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); };
    return d;
  }

  // False for an absent delegate and for one whose engine object is gone.
  explicit operator bool() const { return fn_ && (!alive_ || alive_()); }
  // Calls the function (nothing when absent).
  void operator()(Args... args) const {
    if (*this) fn_(std::forward<Args>(args)...);
  }
  // The token of a lambda delegate (0 for the other kinds).
  std::uint64_t Token() const { return token_; }
  // The bound object, or nullptr.
  const void* Target() const { return object_; }

  // Same handler: same lambda token, or same function on the same object.
  friend bool operator==(const Delegate& a, const Delegate& b) {
    if (a.token_ || b.token_) return a.token_ == b.token_;
    if (!a.type_ || !b.type_) return !a.type_ && !b.type_ && !a.fn_ == !b.fn_;
    return a.object_ == b.object_ && *a.type_ == *b.type_ && a.method_ == b.method_;
  }

 private:
  Function fn_;
  std::function<bool()> alive_;
  std::uint64_t token_ = 0;
  const void* object_ = nullptr;
  const std::type_info* type_ = nullptr;
  std::array<unsigned char, 16> method_{};
};

// The usual handler of no arguments.
using Action = Delegate<void()>;

}  // namespace kelo
