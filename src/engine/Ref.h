// A weak, non-owning handle to a scene object or behaviour that can tell when its target is gone.
#pragma once

#include <memory>

namespace engine {

// Every scene object and behaviour owns a life token; a Ref keeps a weak pointer to it, so a destroyed
// target reads as null instead of dangling. Main thread only.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // `target` may be null. T must have `std::weak_ptr<const void> LifeToken() const`.
    Ref(T* target) : ptr_(target), life_(target ? target->LifeToken() : std::weak_ptr<const void>{}) {}

    // The target, or null once it has been destroyed (or when none was given).
    T* Get() const { return life_.expired() ? nullptr : ptr_; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<const void> life_;
};

}  // namespace engine
