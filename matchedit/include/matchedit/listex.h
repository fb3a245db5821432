#pragma once
// CListEx: the auxiliary list of the data manager's records. It holds
// pointers and frees none of them: the owner of the list frees the elements
// before it destroys the list. A std::list keeps element order and never
// moves a node, so iterators and pointers stay valid while others change.
#include <cstddef>
#include <list>

// Appends a node at the tail of one of the records' own doubly linked lists
// (members `prev` and `next`, the list known by its head and tail).
template <class T>
inline void LinkTail(T*& head, T*& tail, T* node) {
  node->prev = tail;
  node->next = nullptr;
  if (tail) tail->next = node; else head = node;
  tail = node;
}

// Inserts a node before `before` of such a list, or at its tail when
// `before` is null.
template <class T>
inline void LinkBefore(T*& head, T*& tail, T* node, T* before) {
  if (!before) {
    LinkTail(head, tail, node);
    return;
  }
  node->next = before;
  node->prev = before->prev;
  if (before->prev) before->prev->next = node; else head = node;
  before->prev = node;
}

// Takes a node out of such a list; the node's own links are cleared.
template <class T>
inline void Unlink(T*& head, T*& tail, T* node) {
  if (node->prev) node->prev->next = node->next; else head = node->next;
  if (node->next) node->next->prev = node->prev; else tail = node->prev;
  node->prev = node->next = nullptr;
}

// Deletes every node of such a list and leaves it empty.
template <class T>
inline void FreeChain(T*& head, T*& tail) {
  while (head) {
    T* next = head->next;
    delete head;
    head = next;
  }
  tail = nullptr;
}

template <class T>
class CListEx : public std::list<T> {
 public:
  // The block size of the original list type has no meaning here; kept so
  // that construction reads the same everywhere.
  explicit CListEx(int /*blockSize*/ = 10) {}

  void AddTail(const T& v) { this->push_back(v); }
  void AddHead(const T& v) { this->push_front(v); }
  T& GetHead() { return this->front(); }
  T& GetTail() { return this->back(); }
  const T& GetHead() const { return this->front(); }
  const T& GetTail() const { return this->back(); }
  T RemoveHead() {
    T v = this->front();
    this->pop_front();
    return v;
  }
  T RemoveTail() {
    T v = this->back();
    this->pop_back();
    return v;
  }
  // Removes the nodes only.
  void RemoveAll() { this->clear(); }
  std::size_t GetCount() const { return this->size(); }
  bool IsEmpty() const { return this->empty(); }
};
