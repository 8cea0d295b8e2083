#pragma once
// Small algorithms over ranges of template-library iterators (segmented
// vector iterators reach their elements by index). The order is given by a
// strict "less" on elements; without one, the elements' own < is used (the
// collision records compare by their sort key).

namespace orvane {

// a when a < b, else b (so b when they are equal or unordered).
inline const float& j_min(const float& a, const float& b) { return a < b ? a : b; }

template <class T>
void j_swap(T& a, T& b) {
  T t = a;
  a = b;
  b = t;
}

// Ascending pairwise swapping sort: every later element that is strictly
// less than the one at i is swapped into place. Equal keys are never swapped
// with each other, but the sort is not stable.
template <class It, class Less>
void j_bubble_sort(It first, It last, Less less) {
  if (first == last) {
    return;
  }
  for (It i = first; i != last; ++i) {
    It j = i;
    for (++j; j != last; ++j) {
      if (less(*j, *i)) {
        j_swap(*i, *j);
      }
    }
  }
}

template <class It>
void j_bubble_sort(It first, It last) {
  j_bubble_sort(first, last, [](const auto& a, const auto& b) { return a < b; });
}

// The largest element; among equal largest the first. first for an empty
// range.
template <class It, class Less>
It j_max_element(It first, It last, Less less) {
  if (first == last) {
    return first;
  }
  It best = first;
  for (It it = first; ++it != last;) {
    if (less(*best, *it)) {
      best = it;
    }
  }
  return best;
}

template <class It>
It j_max_element(It first, It last) {
  return j_max_element(first, last, [](const auto& a, const auto& b) { return a < b; });
}

}  // namespace orvane
