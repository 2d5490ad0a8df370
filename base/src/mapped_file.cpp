/*
 * Holds the steps of a file mapping that do not depend on the platform.
 */
#include "z8/base/mapped_file.h"

#include "mapping_slots.h"

namespace z8 {

MappedFile::~MappedFile() { release(); }

Mapping MappedFile::adopt(intptr_t file, bool owned, uint64_t start, uint64_t cap) {
  file_ = file;
  ownsFile_ = owned;
  const Mapping m = mapFrom(start, cap);
  // Also closes an owned file, so callers need no cleanup.
  if (m != Mapping::mapped) release();
  return m;
}

bool MappedFile::faulted() const { return detail::mappingSlotFaulted(slot_); }

}  // namespace z8
