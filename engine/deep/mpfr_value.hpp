#pragma once
// A small owner of one MPFR number, for the deep engine and its tests. MPFR
// itself is used through its C interface; this only makes sure every number
// is cleared, and that a thread which used MPFR lets go of MPFR's caches of
// that thread (constants, conversion tables) when it ends: the reference
// orbit's thread and the window's logic thread come and go.

#include <mpfr.h>

namespace zeno {

// Frees this thread's MPFR caches when the thread ends (set up once per
// thread, at its first MpfrValue).
inline void free_mpfr_caches_at_thread_exit() {
  struct Caches {
    ~Caches() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
  };
  static thread_local Caches caches;
  (void)caches;
}

class MpfrValue {
 public:
  explicit MpfrValue(mpfr_prec_t bits) {
    free_mpfr_caches_at_thread_exit();
    mpfr_init2(value_, bits);
  }
  MpfrValue(const MpfrValue&) = delete;
  MpfrValue& operator=(const MpfrValue&) = delete;
  ~MpfrValue() { mpfr_clear(value_); }

  mpfr_ptr get() { return value_; }
  mpfr_srcptr get() const { return value_; }
  operator mpfr_ptr() { return value_; }
  operator mpfr_srcptr() const { return value_; }

 private:
  mpfr_t value_;
};

}  // namespace zeno
