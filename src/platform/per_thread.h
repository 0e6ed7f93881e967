// One object of a type for each thread, made on its first use there and destroyed
// when the thread ends: the scratch tables and caches the encoders keep per worker.
#pragma once

namespace platform {

#ifdef _WIN32
namespace per_thread_detail {
// mingw's thread_local objects can be destroyed after their storage is freed (a
// worker thread's exit then frees garbage), so on Windows a fiber-local slot holds
// a pointer to a heap object instead, and the slot's callback deletes it.
unsigned long NewSlot();
void* SlotValue(unsigned long slot);
// `destroy` deletes `value` when the thread ends.
void SetSlotValue(unsigned long slot, void* value, void (*destroy)(void*));
}  // namespace per_thread_detail

template <class T>
T& ThisThreads() {
  static const unsigned long slot = per_thread_detail::NewSlot();
  void* value = per_thread_detail::SlotValue(slot);
  if (!value) {
    value = new T();
    per_thread_detail::SetSlotValue(slot, value, [](void* p) { delete static_cast<T*>(p); });
  }
  return *static_cast<T*>(value);
}
#else
template <class T>
T& ThisThreads() {
  thread_local T value;
  return value;
}
#endif

}  // namespace platform
