// SafeEvent<void(Args...)>: the framework's event type. A faulty subscriber never stops the others.
//
// Handlers are Delegates (delegate.h), which decides their identity: a handler made from a method on an
// object is "that method on that object" and is held once however often it is added; a lambda is
// identified by the token of the Delegate made from it, so keep the Delegate (or the token Add answers)
// to remove it. Handlers are called in the order they were added.
//
// A handler that fails (throws) is logged with the prefix "SafeEvent" and removed, so it is never called
// again by Invoke. Handlers may add and remove handlers, themselves included, while being called:
//   - a handler removed during a pass is not called later in that pass; the pass goes on with the handlers
//     that remain;
//   - a handler appended during a pass is called in the same pass if it was appended while a handler other
//     than the last one was running; one appended by the last handler is first called in the next pass.
// A handler whose engine object was destroyed reads as absent and is dropped without being called.
// InvokeAndClear detaches the list first: handlers added during that pass belong to the new, empty list.
//
// Single-threaded: the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/foundation/delegate.h"

namespace kelo {

namespace safe_event_detail {
// Logs a failing handler as the framework does ("SafeEvent" prefix; a wrapper of another failure logs the
// inner one). `clearing` selects the wording of InvokeAndClear.
void LogHandlerFailure(std::exception_ptr e, bool clearing);
}  // namespace safe_event_detail

template <class Sig>
class SafeEvent {
  static_assert(sizeof(Sig) == 0, "Supported Delegate types only.");
};

template <class... Args>
class SafeEvent<void(Args...)> {
 public:
  using Handler = Delegate<void(Args...)>;

  // An empty event.
  SafeEvent() = default;
  // An event holding one handler (none for an absent one).
  SafeEvent(Handler handler) { Add(std::move(handler)); }
  SafeEvent(const SafeEvent&) = delete;
  SafeEvent& operator=(const SafeEvent&) = delete;
  ~SafeEvent() { Clear(); }

  // Appends the handler unless an equal one is held; an absent handler changes nothing. Answers the
  // handler's token (0 for a handler that is not a lambda) so a lambda can be removed later.
  std::uint64_t Add(Handler handler) {
    if (!handler) return 0;
    std::uint64_t token = handler.Token();
    if (Find(handler)) return token;
    auto node = std::make_shared<Node>();
    node->handler = std::move(handler);
    node->prev = list_.tail;
    if (list_.tail)
      list_.tail->next = node;
    else
      list_.head = node;
    list_.tail = node.get();
    ++list_.count;
    return token;
  }
  // `method` on `object`.
  template <class C, class M>
  void Add(C* object, M method) {
    Add(Handler::Of(object, method));
  }
  // Removes the first equal handler (nothing when none is held).
  void Remove(const Handler& handler) {
    if (Node* n = Find(handler)) Unlink(list_, n);
  }
  template <class C, class M>
  void Remove(C* object, M method) {
    Remove(Handler::Of(object, method));
  }
  // Removes the lambda handler with this token.
  void Remove(std::uint64_t token) {
    if (!token) return;
    for (Node* n = list_.head.get(); n; n = n->next.get())
      if (n->handler.Token() == token) return Unlink(list_, n);
  }
  SafeEvent& operator+=(Handler handler) {
    Add(std::move(handler));
    return *this;
  }
  SafeEvent& operator-=(const Handler& handler) {
    Remove(handler);
    return *this;
  }

  // True when an equal handler is held.
  bool Contains(const Handler& handler) const { return Find(handler) != nullptr; }
  // True when at least one handler is held.
  explicit operator bool() const { return list_.count > 0; }
  // Number of handlers.
  std::size_t Count() const { return list_.count; }
  // Removes every handler.
  void Clear() {
    while (list_.head) Unlink(list_, list_.head.get());
  }
  // The handlers in order, as a new list / array.
  std::list<Handler> CopyToList() const {
    std::list<Handler> out;
    for (Node* n = list_.head.get(); n; n = n->next.get()) out.push_back(n->handler);
    return out;
  }
  std::vector<Handler> GetInvocationList() const {
    std::vector<Handler> out;
    for (Node* n = list_.head.get(); n; n = n->next.get()) out.push_back(n->handler);
    return out;
  }

  // Calls every handler in order (see the rules at the top); failing and absent handlers are removed.
  void Invoke(Args... args) {
    std::shared_ptr<Node> cur = list_.head;
    while (cur) {
      if (cur->removed) {
        cur = cur->next;  // a removed node keeps its successor, so the walk goes on with what remains
        continue;
      }
      std::shared_ptr<Node> next = cur->next;
      if (!cur->handler) {
        Unlink(list_, cur.get());
      } else {
        Handler h = cur->handler;  // the node may be removed during the call
        try {
          h(args...);
        } catch (...) {
          safe_event_detail::LogHandlerFailure(std::current_exception(), false);
          if (!cur->removed) Unlink(list_, cur.get());
        }
      }
      cur = std::move(next);
    }
  }

  // Detaches the list, calls its handlers in order and drops them. Handlers added meanwhile stay for the
  // next pass. A failure is logged; the others are still called.
  void InvokeAndClear(Args... args) {
    if (list_.count == 0) return;
    List detached = std::move(list_);
    list_ = List{};
    for (std::shared_ptr<Node> cur = detached.head; cur; cur = cur->next) {
      if (cur->removed || !cur->handler) continue;
      try {
        cur->handler(args...);
      } catch (...) {
        safe_event_detail::LogHandlerFailure(std::current_exception(), true);
      }
    }
    while (detached.head) Unlink(detached, detached.head.get());
  }

 private:
  struct Node {
    Handler handler;
    std::shared_ptr<Node> next;
    Node* prev = nullptr;
    bool removed = false;
  };
  struct List {
    std::shared_ptr<Node> head;
    Node* tail = nullptr;
    std::size_t count = 0;
    List() = default;
    List(List&& o) noexcept
        : head(std::move(o.head)), tail(std::exchange(o.tail, nullptr)), count(std::exchange(o.count, 0)) {}
    List& operator=(List&& o) noexcept {
      head = std::move(o.head);
      tail = std::exchange(o.tail, nullptr);
      count = std::exchange(o.count, 0);
      return *this;
    }
  };

  Node* Find(const Handler& handler) const {
    for (Node* n = list_.head.get(); n; n = n->next.get())
      if (n->handler == handler) return n;
    return nullptr;
  }
  // Takes the node out of the list. It keeps its `next`, so a pass standing on it can walk on.
  static void Unlink(List& list, Node* n) {
    if (n->removed) return;
    n->removed = true;
    --list.count;
    std::shared_ptr<Node> self = n->prev ? n->prev->next : list.head;  // keeps n alive until we return
    if (n->next)
      n->next->prev = n->prev;
    else
      list.tail = n->prev;
    if (n->prev)
      n->prev->next = n->next;
    else
      list.head = n->next;
    n->prev = nullptr;
  }

  List list_;
};

}  // namespace kelo
