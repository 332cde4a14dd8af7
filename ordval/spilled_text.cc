#include "ordval/spilled_text.h"

#include <algorithm>

#include "ordval/run.h"  // write_all

namespace ordval {

spilled_text::~spilled_text() {
  if (file_ != nullptr) std::fclose(file_);
}

void spilled_text::append(std::string_view text) {
  memory_.append(text);
  if (memory_.size() <= memory_bound_ || file_failed_) return;
  if (file_ == nullptr) file_ = std::tmpfile();
  if (file_ == nullptr || std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size() ||
      std::fflush(file_) != 0) {
    // Without room on disk the rest stays in memory: a diagnosis is never dropped for want of
    // disk. The file keeps what it took before.
    file_failed_ = true;
    return;
  }
  file_bytes_ += memory_.size();
  memory_.clear();
}

void spilled_text::clear() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  file_bytes_ = 0;
  memory_.clear();
  memory_.shrink_to_fit();
}

int spilled_text::write_to(int fd) {
  int err = 0;
  if (file_ != nullptr) {
    std::rewind(file_);
    char chunk[1 << 16];
    for (std::size_t left = file_bytes_, n; err == 0 && left > 0; left -= n) {
      n = std::fread(chunk, 1, std::min(sizeof chunk, left), file_);
      if (n == 0) break;
      err = write_all(fd, std::string_view(chunk, n));
    }
    std::fclose(file_);
    file_ = nullptr;
    file_bytes_ = 0;
  }
  if (err == 0) err = write_all(fd, memory_);
  memory_.clear();
  memory_.shrink_to_fit();
  return err;
}

}  // namespace ordval
