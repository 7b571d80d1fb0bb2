// The collection classes: arrays and lists of pointers, objects, strings
// and numbers.  An index or position out of range is ignored by the setters
// and answers a zero element from the getters, instead of writing anywhere.
#pragma once

#include <algorithm>
#include <vector>

#include "afx.h"

// The arrays keep their elements in a std::vector and answer out-of-range reads with a zero value;
// the lists are doubly linked chains of separately allocated nodes. A POSITION is the address of
// such a node seen through an empty base struct, so callers can hold it but not look inside.
// Insertion into a list goes through InsertBefore or InsertAfter and removal through Unlink, which
// keep head, tail and count in step. The concrete classes at the end add CObject's run-time type
// information, and Find for the lists.
struct __POSITION {};
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

namespace afximpl {

template <class T>
class Array {
 public:
  int GetSize() const { return (int)m_v.size(); }
  // -1 for an empty array, so a loop up to and including it runs zero times.
  int GetUpperBound() const { return (int)m_v.size() - 1; }
  // A negative size empties the array; elements added by growing are T(), and the growth hint is
  // ignored.
  void SetSize(int nNewSize, int /*nGrowBy*/ = -1) { m_v.resize(nNewSize < 0 ? 0 : (size_t)nNewSize, T()); }
  void FreeExtra() { m_v.shrink_to_fit(); }
  void RemoveAll() { m_v.clear(); }
  T GetAt(int i) const { return Valid(i) ? m_v[(size_t)i] : T(); }
  void SetAt(int i, T e) {
    if (Valid(i)) m_v[(size_t)i] = e;
  }
  // A reference for i in range; out of range the array grows to hold it.
  T& ElementAt(int i) {
    // A negative index lands on element 0, so there is a real element to refer to even in an empty
    // array.
    if (i < 0) i = 0;
    if ((size_t)i >= m_v.size()) m_v.resize((size_t)i + 1, T());
    return m_v[(size_t)i];
  }
  // The const form copies and leaves the size alone. The other form grows even when only read: x =
  // a[9] on a non-const array of 3 leaves it with 10 elements.
  T operator[](int i) const { return GetAt(i); }
  T& operator[](int i) { return ElementAt(i); }
  // The test is needed because ElementAt would turn a negative index into a write to element 0.
  void SetAtGrow(int i, T e) {
    if (i >= 0) ElementAt(i) = e;
  }
  int Add(T e) {
    m_v.push_back(e);
    return (int)m_v.size() - 1;
  }
  int Append(const Array& a) {
    int first = GetSize();
    m_v.insert(m_v.end(), a.m_v.begin(), a.m_v.end());
    return first;
  }
  void Copy(const Array& a) { m_v = a.m_v; }
  // Past the end the array first grows to nIndex.
  void InsertAt(int nIndex, T e, int nCount = 1) {
    if (nIndex < 0 || nCount <= 0) return;
    // With 2 elements, InsertAt(5, e, 2) first pads to 5 with T(), then inserts, giving 7. An
    // index equal to the size simply appends.
    if ((size_t)nIndex > m_v.size()) m_v.resize((size_t)nIndex, T());
    m_v.insert(m_v.begin() + nIndex, (size_t)nCount, e);
  }
  void InsertAt(int nStartIndex, const Array* pNewArray) {
    if (nStartIndex < 0 || !pNewArray) return;
    if ((size_t)nStartIndex > m_v.size()) m_v.resize((size_t)nStartIndex, T());
    // Copied first because pNewArray may be this array, and a vector cannot insert a range of its
    // own elements.
    std::vector<T> copy = pNewArray->m_v;
    m_v.insert(m_v.begin() + nStartIndex, copy.begin(), copy.end());
  }
  void RemoveAt(int nIndex, int nCount = 1) {
    if (nIndex < 0 || nCount <= 0 || (size_t)nIndex >= m_v.size()) return;
    // The count is cut off at the end: RemoveAt(3, 10) on 5 elements erases 3 and 4. Adding as
    // size_t keeps a huge count from overflowing int.
    size_t last = std::min(m_v.size(), (size_t)nIndex + (size_t)nCount);
    m_v.erase(m_v.begin() + nIndex, m_v.begin() + (ptrdiff_t)last);
  }

 private:
  bool Valid(int i) const { return i >= 0 && (size_t)i < m_v.size(); }
  // Growing may move the elements, so a reference from ElementAt must not be kept across a call
  // that adds any.
  std::vector<T> m_v;
};

template <class T>
class List {
  // Deriving from __POSITION lets a Node* convert to POSITION implicitly and N() cast it back.
  struct Node : __POSITION {
    Node* next = nullptr;
    Node* prev = nullptr;
    T data{};
  };

 public:
  List() = default;
  explicit List(int /*nBlockSize*/) {}
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  ~List() { RemoveAll(); }

  int GetCount() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }
  T GetHead() const { return m_head ? m_head->data : T(); }
  T GetTail() const { return m_tail ? m_tail->data : T(); }
  T& GetHead() { return m_head ? m_head->data : Dummy(); }
  T& GetTail() { return m_tail ? m_tail->data : Dummy(); }
  T RemoveHead() {
    if (!m_head) return T();
    // Taken out before Unlink, which deletes the node.
    T d = m_head->data;
    Unlink(m_head);
    return d;
  }
  T RemoveTail() {
    if (!m_tail) return T();
    T d = m_tail->data;
    Unlink(m_tail);
    return d;
  }
  POSITION AddHead(T e) { return InsertBefore(GetHeadPosition(), e); }
  POSITION AddTail(T e) { return InsertAfter(GetTailPosition(), e); }
  void AddHead(List* pNewList) {
    if (!pNewList) return;
    // Walks backwards so the order survives: A, B, C is added as C, B, A and ends up as A, B, C in
    // front.
    for (Node* n = pNewList->m_tail; n; n = n->prev) AddHead(n->data);
  }
  void AddTail(List* pNewList) {
    if (!pNewList) return;
    for (Node* n = pNewList->m_head; n; n = n->next) AddTail(n->data);
  }
  void RemoveAll() {
    while (m_head) Unlink(m_head);
  }
  POSITION GetHeadPosition() const { return m_head; }
  POSITION GetTailPosition() const { return m_tail; }
  T& GetNext(POSITION& rPosition) {
    Node* n = N(rPosition);
    if (!n) return Dummy();
    // The position moves on before the element is returned, becoming null after the last one. A
    // caller that saved the old position can therefore remove that node and carry on.
    rPosition = n->next;
    return n->data;
  }
  T GetNext(POSITION& rPosition) const { return const_cast<List*>(this)->GetNext(rPosition); }
  T& GetPrev(POSITION& rPosition) {
    Node* n = N(rPosition);
    if (!n) return Dummy();
    rPosition = n->prev;
    return n->data;
  }
  T GetPrev(POSITION& rPosition) const { return const_cast<List*>(this)->GetPrev(rPosition); }
  T& GetAt(POSITION position) {
    Node* n = N(position);
    return n ? n->data : Dummy();
  }
  T GetAt(POSITION position) const { return const_cast<List*>(this)->GetAt(position); }
  void SetAt(POSITION pos, T e) {
    if (Node* n = N(pos)) n->data = e;
  }
  void RemoveAt(POSITION position) {
    if (Node* n = N(position)) Unlink(n);
  }
  // A null position inserts at the head (InsertBefore) or tail (InsertAfter).
  POSITION InsertBefore(POSITION position, T e) {
    Node* at = N(position);
    Node* n = new Node;
    n->data = e;
    // A null here after the fallback to the head means the list is empty, so the new node becomes
    // both ends.
    if (!at) at = m_head;
    if (!at) {
      m_head = m_tail = n;
    } else {
      n->next = at;
      n->prev = at->prev;
      if (at->prev) at->prev->next = n;
      else m_head = n;
      at->prev = n;
    }
    ++m_count;
    return n;
  }
  POSITION InsertAfter(POSITION position, T e) {
    Node* at = N(position);
    Node* n = new Node;
    n->data = e;
    if (!at) at = m_tail;
    if (!at) {
      m_head = m_tail = n;
    } else {
      n->prev = at;
      n->next = at->next;
      if (at->next) at->next->prev = n;
      else m_tail = n;
      at->next = n;
    }
    ++m_count;
    return n;
  }
  POSITION FindIndex(int nIndex) const {
    if (nIndex < 0) return nullptr;
    // Walks nIndex links from the head, so the cost grows with the index; an index at or past the
    // count ends at null.
    Node* n = m_head;
    while (n && nIndex-- > 0) n = n->next;
    return n;
  }

 protected:
  template <class Eq>
  POSITION FindIf(Eq eq, POSITION startAfter) const {
    // The search starts behind startAfter, so passing back each result finds duplicates one after
    // another until null.
    Node* n = startAfter ? N(startAfter)->next : m_head;
    for (; n; n = n->next)
      if (eq(n->data)) return n;
    return nullptr;
  }

 private:
  // Unchecked: the position must be null or a node still in this list.
  static Node* N(POSITION p) { return static_cast<Node*>(p); }
  static T& Dummy() {
    // One spare element per T, shared by all lists of that type. It is reset on each call so that
    // a value written through an earlier reference is not read back later.
    static T d;
    d = T();
    return d;
  }
  // Joins the neighbours, or moves head or tail when there is none on that side. Positions held to
  // n are dangling afterwards; an object that a pointer element refers to is not deleted.
  void Unlink(Node* n) {
    if (n->prev) n->prev->next = n->next;
    else m_head = n->next;
    if (n->next) n->next->prev = n->prev;
    else m_tail = n->prev;
    delete n;
    --m_count;
  }
  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  int m_count = 0;
};

}  // namespace afximpl

// Holds bare pointers: removing elements or destroying the array leaves the objects to the caller.
class CObArray : public CObject, public afximpl::Array<CObject*> {
  DECLARE_DYNAMIC(CObArray)
};
class CPtrArray : public CObject, public afximpl::Array<void*> {
  DECLARE_DYNAMIC(CPtrArray)
};
class CByteArray : public CObject, public afximpl::Array<BYTE> {
  DECLARE_DYNAMIC(CByteArray)
};
class CWordArray : public CObject, public afximpl::Array<WORD> {
  DECLARE_DYNAMIC(CWordArray)
};
class CDWordArray : public CObject, public afximpl::Array<DWORD> {
  DECLARE_DYNAMIC(CDWordArray)
};
class CUIntArray : public CObject, public afximpl::Array<UINT> {
  DECLARE_DYNAMIC(CUIntArray)
};
class CStringArray : public CObject, public afximpl::Array<CString> {
  DECLARE_DYNAMIC(CStringArray)
};

class CObList : public CObject, public afximpl::List<CObject*> {
  DECLARE_DYNAMIC(CObList)
 public:
  // The block size is accepted but has no effect, since nodes are allocated one at a time.
  explicit CObList(int nBlockSize = 10) : List(nBlockSize) {}
  POSITION Find(CObject* searchValue, POSITION startAfter = nullptr) const {
    return FindIf([&](CObject* p) { return p == searchValue; }, startAfter);
  }
};
class CPtrList : public CObject, public afximpl::List<void*> {
  DECLARE_DYNAMIC(CPtrList)
 public:
  explicit CPtrList(int nBlockSize = 10) : List(nBlockSize) {}
  POSITION Find(void* searchValue, POSITION startAfter = nullptr) const {
    return FindIf([&](void* p) { return p == searchValue; }, startAfter);
  }
};
class CStringList : public CObject, public afximpl::List<CString> {
  DECLARE_DYNAMIC(CStringList)
 public:
  explicit CStringList(int nBlockSize = 10) : List(nBlockSize) {}
  // Compares the text, not the address as the pointer lists do.
  POSITION Find(LPCSTR searchValue, POSITION startAfter = nullptr) const {
    return FindIf([&](const CString& s) { return s == searchValue; }, startAfter);
  }
};
