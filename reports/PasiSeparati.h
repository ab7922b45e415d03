// Steps that run on their own: a step that fails does not stop the ones
// after it, and the first failure is kept for the caller to report once all
// have run. The reports window builds each of its tables and totals this
// way, so that one failure leaves the rest current instead of stale.
#pragma once

#include <exception>
#include <utility>

class PasiSeparati {
 public:
  template <class Pas>
  void operator()(Pas&& pas) {
    try {
      std::forward<Pas>(pas)();
    } catch (...) {
      if (!prima_) prima_ = std::current_exception();
    }
  }
  // The first failure, or null when every step succeeded.
  std::exception_ptr PrimaEroare() const { return prima_; }
  // Throws the first failure again, if there was one.
  void Arunca() const {
    if (prima_) std::rethrow_exception(prima_);
  }

 private:
  std::exception_ptr prima_;
};
