// Base of the rule records that the search copies: DeepCopy() gives an independent copy.
#pragma once

namespace rules {

template <class T>
class DeepCloneable {
  public:
    virtual ~DeepCloneable() = default;

    // A copy that shares nothing either side may change.
    virtual T DeepCopy() const = 0;

  protected:
    DeepCloneable() = default;
    DeepCloneable(const DeepCloneable&) = default;
    DeepCloneable(DeepCloneable&&) noexcept = default;
    DeepCloneable& operator=(const DeepCloneable&) = default;
    DeepCloneable& operator=(DeepCloneable&&) noexcept = default;
};

}  // namespace rules
