/*
 * Maps a file, or the rest of an open stream, read-only into memory, and lets reads go on when its
 * pages cannot be brought in. mapPath and mapRest obtain a handle and pass it through adopt to
 * mapFrom, which creates the view and registers its range in a mapping slot. The exception handler
 * finds that slot by the failing address, puts zero pages in place of the view and marks the slot
 * faulted; release and intact depend on that mark.
 */
#include <windows.h>
#include <io.h>

#include <atomic>

#include "mapping_slots.h"
#include "z8/base/mapped_file.h"

namespace z8 {
namespace {

std::atomic<bool> handlerInstalled{false};

// Paging a view in failed (the file's volume went away): zeros in place of the view, and the
// read resumes. Windows refuses to shorten a file while a view of it exists.
LONG CALLBACK onPageError(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR || record->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  // For an in-page error, the second parameter is the address whose read failed.
  detail::MappingSlot* slot = detail::mappingSlotHolding(uintptr_t(record->ExceptionInformation[1]));
  if (!slot) return EXCEPTION_CONTINUE_SEARCH;
  const uintptr_t begin = slot->begin.load(), end = slot->end.load();
  void* at = reinterpret_cast<void*>(begin);
  // The range must be free before VirtualAlloc can take it. The new pages need the same address,
  // because the interrupted read resumes with its old pointer.
  if (!::UnmapViewOfFile(at)) return EXCEPTION_CONTINUE_SEARCH;
  if (::VirtualAlloc(at, end - begin, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) != at) return EXCEPTION_CONTINUE_SEARCH;
  slot->faulted.store(true);
  return EXCEPTION_CONTINUE_EXECUTION;
}

void installHandler() {
  // The exchange lets a single caller through, so threads mapping at once add one handler between
  // them.
  if (!handlerInstalled.exchange(true)) ::AddVectoredExceptionHandler(1, onPageError);
}

HANDLE handleOf(intptr_t file) { return reinterpret_cast<HANDLE>(file); }

bool sizeOf(intptr_t file, uint64_t& size) {
  LARGE_INTEGER s{};
  if (!::GetFileSizeEx(handleOf(file), &s) || s.QuadPart < 0) return false;
  size = uint64_t(s.QuadPart);
  return true;
}

}  // namespace

void MappedFile::release() {
  if (view_) {
    // After a fault the range holds the handler's VirtualAlloc pages, which UnmapViewOfFile cannot
    // free. The mark is looked up through the slot, so the slot is given up only afterwards.
    if (faulted())
      ::VirtualFree(view_, 0, MEM_RELEASE);
    else
      ::UnmapViewOfFile(view_);
  }
  detail::releaseMappingSlot(slot_);
  if (ownsFile_) ::CloseHandle(handleOf(file_));
  data_ = nullptr, size_ = 0, view_ = nullptr, viewSize_ = 0, end_ = 0;
  file_ = -1, ownsFile_ = false, slot_ = -1;
}

Mapping MappedFile::mapPath(const std::filesystem::path& path, uint64_t cap) {
  release();
  // Shared for everything, as other readers and writers expect of a file only being read.
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Mapping::unmapped;
  return adopt(reinterpret_cast<intptr_t>(h), true, 0, cap);
}

Mapping MappedFile::mapRest(std::FILE* stream, uint64_t cap) {
  release();
  const int fd = ::_fileno(stream);
  const intptr_t h = fd < 0 ? -1 : ::_get_osfhandle(fd);
  LARGE_INTEGER position{};
  // Pipes and consoles have no position to start from and cannot be mapped.
  if (h == -1 || ::GetFileType(handleOf(h)) != FILE_TYPE_DISK ||
      !::SetFilePointerEx(handleOf(h), LARGE_INTEGER{}, &position, FILE_CURRENT) || position.QuadPart < 0)
    return Mapping::unmapped;
  // The handle still belongs to the stream, so it is passed as not owned and release leaves it
  // open.
  return adopt(h, false, uint64_t(position.QuadPart), cap);
}

Mapping MappedFile::mapFrom(uint64_t start, uint64_t cap) {
  const HANDLE h = handleOf(file_);
  // A folder never gets here: it is not opened without backup semantics, nor redirected.
  uint64_t size = 0;
  if (::GetFileType(h) != FILE_TYPE_DISK || !sizeOf(file_, size) || size <= start) return Mapping::unmapped;
  if (size - start > cap) return Mapping::tooLarge;
  HANDLE section = ::CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!section) return Mapping::unmapped;
  // Measured again now that the section holds the file at its length.
  if (!sizeOf(file_, size) || size <= start || size - start > cap) {
    ::CloseHandle(section);
    return size > start && size - start > cap ? Mapping::tooLarge : Mapping::unmapped;
  }
  SYSTEM_INFO system{};
  ::GetSystemInfo(&system);
  const uint64_t granularity = system.dwAllocationGranularity;
  // A view must start at a multiple of the allocation granularity. With 65536, a start of 100000
  // maps from 65536, and data_ then points 34464 bytes into the view.
  const uint64_t aligned = start / granularity * granularity;
  const size_t viewSize = size_t(size - aligned);
  void* view = ::MapViewOfFile(section, FILE_MAP_READ, DWORD(aligned >> 32), DWORD(aligned), viewSize);
  ::CloseHandle(section);  // the view keeps it
  if (!view) return Mapping::unmapped;
  installHandler();
  slot_ = detail::takeMappingSlot(view, viewSize);
  // Without a slot the handler could not recognise the range, so the view is given up.
  if (slot_ < 0) {
    ::UnmapViewOfFile(view);
    return Mapping::unmapped;
  }
  view_ = view;
  viewSize_ = viewSize;
  data_ = static_cast<const uint8_t*>(view) + (start - aligned);
  size_ = size_t(size - start);
  end_ = size;
  // Leaves the stream's handle at the end of the mapped bytes, as if they had been read.
  if (!ownsFile_) {
    LARGE_INTEGER at{};
    at.QuadPart = LONGLONG(size);
    ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
  }
  return Mapping::mapped;
}

bool MappedFile::intact() const {
  uint64_t size = 0;
  // Growth is accepted: only a file now shorter than when it was mapped fails the size test.
  return mapped() && !faulted() && sizeOf(file_, size) && size >= end_;
}

}  // namespace z8
