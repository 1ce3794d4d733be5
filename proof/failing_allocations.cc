// Preloaded into quimbrel-clean (LD_PRELOAD) by the out-of-memory sweep:
// from the N-th allocation of the process on, N taken from
// QUIMBREL_FAIL_ALLOCATIONS_FROM, every allocation fails as it does when
// memory has run out. The first refusal creates the file named in
// QUIMBREL_ALLOCATION_REFUSED, so that the sweep knows when a run no longer
// reaches its N-th allocation. Nothing here allocates.
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* old, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

unsigned long gCount = 0;
unsigned long gFailFrom = 0;  // 0: not read yet
bool gRefusalNoted = false;

unsigned long failFrom() {
  if (gFailFrom == 0) {
    const char* value = getenv("QUIMBREL_FAIL_ALLOCATIONS_FROM");
    gFailFrom = value != nullptr ? strtoul(value, nullptr, 10) : 0;
    if (gFailFrom == 0) gFailFrom = static_cast<unsigned long>(-1);
  }
  return gFailFrom;
}

void noteRefusal() {
  if (gRefusalNoted) return;
  gRefusalNoted = true;
  const char* path = getenv("QUIMBREL_ALLOCATION_REFUSED");
  if (path == nullptr) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

// Counts one allocation; true when it must fail.
bool refuse() {
  if (++gCount < failFrom()) return false;
  noteRefusal();
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  return refuse() ? nullptr : __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  return refuse() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* old, size_t size) {
  return refuse() ? nullptr : __libc_realloc(old, size);
}

void* memalign(size_t alignment, size_t size) {
  return refuse() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *result = block;
  return 0;
}

}  // extern "C"
