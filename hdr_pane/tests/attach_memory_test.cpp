// Attach when memory runs out: the pane record is allocated without throwing and the failure is
// result 4 with a null pane. This process replaces the global allocation functions (the library
// takes them from the executable) so that the non-throwing form can be made to fail.
#include <cstdlib>
#include <new>

#include "pane_world.h"

namespace {
bool failNonThrowingNew = false;

void* allocate(std::size_t n) { return std::malloc(n == 0 ? 1 : n); }
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return failNonThrowingNew ? nullptr : allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace z8::pane_test {
namespace {

using AttachMemory = PaneWorld;

TEST_F(AttachMemory, RunningOutOfMemoryAtAttachIsResultFourWithANullPane) {
  Z8Pane* pane = reinterpret_cast<Z8Pane*>(this);
  failNonThrowingNew = true;
  const std::int32_t result = Z8PaneAttach(child_, &pane);
  failNonThrowingNew = false;
  EXPECT_EQ(result, Z8_PANE_CREATE_FAILED);
  EXPECT_EQ(pane, nullptr);
  attach();  // and the next attach works
}

}  // namespace
}  // namespace z8::pane_test
