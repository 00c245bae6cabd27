// Keeps the ENet library initialised while any client or server of this process uses it.
#pragma once

namespace net {

// Holding one initialises ENet on the first and deinitialises it after the last; safe across threads.
class EnetLibrary {
  public:
    EnetLibrary();
    ~EnetLibrary();
    EnetLibrary(const EnetLibrary&) = delete;
    EnetLibrary& operator=(const EnetLibrary&) = delete;

    // False when ENet could not be initialised; nothing else works then.
    bool Ok() const { return ok_; }

  private:
    bool ok_ = false;
};

}  // namespace net
