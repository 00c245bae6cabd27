// Reference-counted ENet initialisation.
#include "net/EnetLibrary.h"

#include <enet/enet.h>

#include <mutex>

namespace net {
namespace {

// Counts successful holders under one mutex. Function-local statics are created on first use, so
// even a holder built during static initialisation finds them ready.
std::mutex& LibraryMutex() {
    static std::mutex mutex;
    return mutex;
}

int& Users() {
    static int users = 0;
    return users;
}

}  // namespace

EnetLibrary::EnetLibrary() {
    std::lock_guard lock(LibraryMutex());
    if (Users() > 0 || enet_initialize() == 0) {
        ++Users();
        ok_ = true;
    }
}

EnetLibrary::~EnetLibrary() {
    // A holder whose initialisation failed was not counted, so it must not lower the count.
    if (!ok_) {
        return;
    }
    std::lock_guard lock(LibraryMutex());
    if (--Users() == 0) {
        enet_deinitialize();
    }
}

}  // namespace net
