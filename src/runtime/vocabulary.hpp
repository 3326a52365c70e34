// The body vocabulary for raising, catching, owning and iterating. Code outside the runtime
// writes these, not the C API or pybind11 spellings of the same steps (`make test` checks it with
// tools/check_dialect.py):
//
//     rt::raise(error)                          raise error
//     rt::raise_from(error, e)                  raise error from e     (inside `except ... as e`)
//     rt::raise_from_none(error, e)             raise error from None  (inside `except ... as e`)
//     rt::catching(PyExc_KeyError,              try:
//                  [&] { return f(); },             return f()
//                  [&](py::error_already_set& e) except KeyError as e:
//                  { return g(e); })                return g(e)
//     for (py::object& item : rt::iterate(x))   for item in x
//     rt::steal<py::list>(p), rt::borrow<py::dict>(h), rt::getattr(obj, name), rt::setattr(...)
//
// Included at the end of rt.hpp, whose declarations it uses.
#pragma once

#include <initializer_list>
#include <iterator>
#include <type_traits>

namespace lumora::rt {

// ---------------------------------------------------------------------------------
// References and attributes

// A new reference taken over as a pybind11 type (an error when it is null: the Python error then
// set). The type is not checked.
template <class T>
T steal(PyObject* o) {
  if (!o) throw_current();
  return py::reinterpret_steal<T>(o);
}
template <class T>
T borrow(py::handle o) {
  return py::reinterpret_borrow<T>(o);
}

// Attributes whose name is a Python string made at run time (names known in the source are
// `"name"_n`).
py::object getattr(py::handle obj, py::handle name);
void setattr(py::handle obj, py::handle name, py::handle value);

// ---------------------------------------------------------------------------------
// Raising

// `raise error`: raises the exception object `error`. Its context is the exception Python is
// handling around the call, as for a raise statement outside an except clause.
[[noreturn]] void raise(py::handle error);
// `raise error from cause` written in the except clause that caught `cause`: `cause` becomes the
// error's `__cause__` and `__context__`, and tracebacks show only the cause.
[[noreturn]] void raise_from(py::handle error, py::handle cause);
[[noreturn]] void raise_from(py::handle error, const py::error_already_set& cause);
// `raise error from None` written in the except clause that caught `caught`: no cause; the
// context, `caught`, is kept but tracebacks leave it out.
[[noreturn]] void raise_from_none(py::handle error, const py::error_already_set& caught);

// ---------------------------------------------------------------------------------
// Catching

namespace detail {
// Whether `e` is an instance of `type`: a class or tuple of classes, or a function returning one,
// called only when an error has arrived (as an except clause evaluates its expression then).
template <class Type>
bool error_is(const py::error_already_set& e, const Type& type) {
  if constexpr (std::is_convertible_v<const Type&, py::handle>)
    return e.matches(type);
  else
    return e.matches(type());
}
template <class Handler>
decltype(auto) run_handler(Handler& handler, py::error_already_set& e) {
  if constexpr (std::is_invocable_v<Handler&, py::error_already_set&>)
    return handler(e);
  else
    return handler();
}
}  // namespace detail

// `try: return body() / except type as e: return handler(e)`. A Python error that is an instance
// of `type` (see detail::error_is) goes to `handler`, which takes the py::error_already_set& or
// nothing and returns what `body` returns (or raises); other errors propagate. The handler runs
// inside the C++ catch, so `throw;` in it re-raises the caught error, as a bare `raise` does.
template <class Type, class Body, class Handler>
std::invoke_result_t<Body&> catching(const Type& type, Body&& body, Handler&& handler) {
  try {
    return body();
  } catch (py::error_already_set& e) {
    if (!detail::error_is(e, type)) throw;
    return detail::run_handler(handler, e);
  }
}
// `except (A, B) as e`.
template <class Body, class Handler>
std::invoke_result_t<Body&> catching(std::initializer_list<py::handle> types, Body&& body,
                                     Handler&& handler) {
  try {
    return body();
  } catch (py::error_already_set& e) {
    bool matched = false;
    for (py::handle type : types) matched = matched || e.matches(type);
    if (!matched) throw;
    return detail::run_handler(handler, e);
  }
}

// ---------------------------------------------------------------------------------
// Iterating

// iter(obj).
inline py::object iter(py::handle obj) {
  return steal(PyObject_GetIter(obj.ptr()));
}
// next(iterator), or a null object when the iterator is exhausted.
inline py::object next(py::handle iterator) {
  PyObject* item = PyIter_Next(iterator.ptr());
  if (!item && PyErr_Occurred()) throw_current();
  return py::reinterpret_steal<py::object>(item);
}

// `for item in iterable`: `for (py::object& item : rt::iterate(iterable))`. The item is the
// loop's reference to it (a body may move it out); errors of the iteration propagate.
class Iterate {
 public:
  explicit Iterate(py::handle iterable) : iterator_(rt::iter(iterable)) {}

  class Position {
   public:
    explicit Position(PyObject* iterator) : iterator_(iterator) { advance(); }
    py::object& operator*() { return item_; }
    Position& operator++() {
      advance();
      return *this;
    }
    bool operator==(std::default_sentinel_t) const { return !iterator_; }

   private:
    void advance() {
      item_ = rt::next(iterator_);
      if (!item_) iterator_ = nullptr;
    }
    PyObject* iterator_;
    py::object item_;
  };

  Position begin() const { return Position(iterator_.ptr()); }
  std::default_sentinel_t end() const { return {}; }

 private:
  py::object iterator_;
};

inline Iterate iterate(py::handle iterable) {
  return Iterate(iterable);
}

}  // namespace lumora::rt
