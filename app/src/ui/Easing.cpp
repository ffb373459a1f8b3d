/*
 * Shrinks the gap to rest geometrically, then closes it outright.
 */
#include "ui/Easing.h"

#include <cmath>

namespace easing {

double towards(double value, double rest, double keep, double near)
{
    return std::abs(value - rest) >= near ? rest + (value - rest) * keep : rest;
}

}  // namespace easing
