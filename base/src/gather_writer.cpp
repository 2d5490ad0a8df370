/*
 * Gathers pieces of output and hands them to the sink in batches, in the order they were added. A
 * piece is either referenced where it lies or copied into a staging buffer. A short write marks
 * the writer failed for good, and later calls return false.
 */
#include "z8/base/gather_writer.h"

#include <cstring>

namespace z8 {

// Only the pointer is kept, so the caller's bytes must stay valid and unchanged until the next
// flush.
bool GatherWriter::inPlace(const uint8_t* data, size_t n) {
  if (failed_) return false;
  if (n == 0) return true;
  if (pieces_.size() == kBatch && !flush()) return false;
  pieces_.push_back({data, n});
  pending_ += n;
  return true;
}

bool GatherWriter::copy(const uint8_t* data, size_t n) {
  if (failed_) return false;
  if ((staged_ + n > staging_.size() || pieces_.size() == kBatch) && !flush()) return false;
  std::memcpy(staging_.data() + staged_, data, n);
  // Joins the previous piece where that was staged just before, so headers written back to
  // back cost one piece.
  if (!pieces_.empty() && pieces_.back().data() + pieces_.back().size() == staging_.data() + staged_)
    pieces_.back() = {pieces_.back().data(), pieces_.back().size() + n};
  else
    pieces_.push_back({staging_.data() + staged_, n});
  staged_ += n;
  pending_ += n;
  return true;
}

bool GatherWriter::flush() {
  if (failed_) return false;
  const uint64_t taken = pieces_.empty() ? 0 : sink_.writeGathered(pieces_);
  written_ += taken;
  failed_ = taken < pending_;
  pieces_.clear();
  staged_ = 0;
  pending_ = 0;
  return !failed_;
}

}  // namespace z8
