// A member that copies as freshly made: behaviours keep their run-time state in one, so that
// Instantiate copies their settings but not what they are doing (voices, particles, state time).
#pragma once

namespace engine {

template <class T>
struct FreshOnCopy {
    T value{};

    FreshOnCopy() = default;
    FreshOnCopy(const FreshOnCopy&) {}
    FreshOnCopy& operator=(const FreshOnCopy&) {
        value = T{};
        return *this;
    }
    T* operator->() { return &value; }
    const T* operator->() const { return &value; }
};

}  // namespace engine
