#include "program/SimilarNames.h"

#include <algorithm>
#include <cstdlib>

// With L the larger and m the smaller length, p the common prefix and s the
// common suffix: the names are similar when their difference, relative to L,
// stays below 0.2; the length difference alone counts when one name is a
// prefix or suffix of the other.
bool SimilarNames(std::string_view a, std::string_view b) {
    size_t large = std::max(a.size(), b.size()), small = std::min(a.size(), b.size());
    if (large == 0) return false;
    size_t prefix = 0, suffix = 0;
    while (prefix < small && a[prefix] == b[prefix]) ++prefix;
    while (suffix < small && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) ++suffix;
    long difference = static_cast<long>(a.size()) - static_cast<long>(b.size());
    long measure = prefix == small || suffix == small
                       ? std::labs(difference)
                       : std::labs(difference + static_cast<long>(large) - static_cast<long>(prefix) -
                                   static_cast<long>(suffix) - 2);
    return static_cast<double>(measure) / static_cast<double>(large) < 0.2;
}
