// Collection operations over the program's lists of element pointers (the unit lists of the
// battle and the party keep their elements in a std::vector<T*>). Each collecting operation
// empties `out`, reserves room for the whole list and appends the chosen elements in list
// order; it answers whether `out` ended up non-empty.
#pragma once
#include <cstdint>
#include <vector>

// Every element.
template <typename T>
bool CollectAll(const std::vector<T*>& list, std::vector<T*>& out) {
  out.clear();
  out.reserve(list.size());
  out.insert(out.end(), list.begin(), list.end());
  return !out.empty();
}

// The elements that the predicate's test keeps. The predicate (a UNIT_PREDICATE such as the
// rules' target query) is taken by value as its own type, so its test is the derived one.
template <typename T, typename Predicate>
bool CollectIf(const std::vector<T*>& list, Predicate predicate, std::vector<T*>& out) {
  out.clear();
  out.reserve(list.size());
  for (T* e : list)
    if (predicate.Matches(e)) out.push_back(e);
  return !out.empty();
}

// The elements that a plain function keeps.
template <typename T>
bool FilterUnitListBy(const std::vector<T*>& list, std::vector<T*>& out, bool (*predicate)(T*)) {
  out.clear();
  out.reserve(list.size());
  for (T* e : list)
    if (predicate(e)) out.push_back(e);
  return !out.empty();
}

// The non-null elements whose bool query answers `flag`.
template <typename T, typename Query>
bool FilterUnitList(const std::vector<T*>& list, std::vector<T*>& out, bool flag, Query query) {
  out.clear();
  out.reserve(list.size());
  for (T* e : list)
    if (e && (e->*query)() == flag) out.push_back(e);
  return !out.empty();
}

// The first element of [first, last) whose id (read by getId) equals key; last when none.
template <typename It, typename GetId>
It FindById(It first, It last, uint32_t key, GetId getId) {
  for (; first != last; ++first)
    if (*first && (uint32_t)getId(*first) == key) return first;
  return last;
}

// Erases every element for which the callback answers true, keeping the order of the rest.
template <typename T>
void RemoveIf(std::vector<T*>& list, bool (*callback)(T*)) {
  size_t kept = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!callback(list[i])) list[kept++] = list[i];
  }
  list.resize(kept);
}
