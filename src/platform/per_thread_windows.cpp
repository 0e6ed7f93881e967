#include <windows.h>

#include <cstdlib>

#include "platform/per_thread.h"

namespace platform::per_thread_detail {

namespace {

// What a slot holds: the object and how to destroy it.
struct Held {
  void* object;
  void (*destroy)(void*);
};

// Runs when a thread ends (and when the process does, for its last thread).
void WINAPI DestroyHeld(void* value) {
  Held* held = static_cast<Held*>(value);
  if (!held) return;
  held->destroy(held->object);
  delete held;
}

}  // namespace

unsigned long NewSlot() {
  const DWORD slot = FlsAlloc(DestroyHeld);
  // Thousands of slots exist and a handful are taken; none left means a broken process.
  if (slot == FLS_OUT_OF_INDEXES) std::abort();
  return slot;
}

void* SlotValue(unsigned long slot) {
  const Held* held = static_cast<const Held*>(FlsGetValue(DWORD(slot)));
  return held ? held->object : nullptr;
}

void SetSlotValue(unsigned long slot, void* value, void (*destroy)(void*)) {
  FlsSetValue(DWORD(slot), new Held{value, destroy});
}

}  // namespace platform::per_thread_detail
