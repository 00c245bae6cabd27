// A cell of the 3 by 3 grid: X is the column, Y the row; (-1, -1) stands for "in hand".
#pragma once

#include <cstdint>

namespace rules {

struct Point {
    int32_t X = 0;
    int32_t Y = 0;

    friend constexpr bool operator==(const Point&, const Point&) = default;
};

}  // namespace rules
