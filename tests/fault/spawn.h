// Runs a program as a child process with its standard streams set up as a fault case asks, feeds
// its standard input from a generator and hands its standard output to a consumer, so that
// inputs and answers of hundreds of megabytes never have to be held in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fault {

// Bytes described as pieces, each repeated a number of times: ("[", 1), ("a", 200'000'000).
class Pattern {
 public:
  Pattern() = default;
  Pattern(std::initializer_list<std::pair<std::string, std::size_t>> parts) {
    for (const auto& [piece, times] : parts) add(piece, times);
  }

  // Appends `piece` repeated `times` times.
  void add(const std::string& piece, std::size_t times = 1);
  std::size_t size() const;

  // Copies up to `cap` of the next bytes to `buf`; returns how many (0 at the end).
  std::size_t read(char* buf, std::size_t cap);

  // Compares `chunk` with the next bytes; on a difference remembers the first offset.
  void match(std::string_view chunk);
  // True when every byte matched and all were seen. `where` describes the first difference.
  bool matched_all(std::string* where) const;

 private:
  std::vector<std::pair<std::string, std::size_t>> parts_;
  std::size_t part_ = 0, repeat_ = 0, offset_ = 0;  // cursor
  std::size_t consumed_ = 0;
  bool differs_ = false;
  std::size_t differs_at_ = 0;
  std::string seen_around_;
};

enum class In { pipe, closed, directory, nonblocking_open_pipe };
enum class Out { pipe, full, closed, reader_gone };
enum class Err { pipe, full };

struct Streams {
  In in = In::pipe;
  Out out = Out::pipe;
  Err err = Err::pipe;
  bool ignore_sigpipe = false;          // the child starts with SIGPIPE ignored
  std::size_t address_space_limit = 0;  // RLIMIT_AS of the child in bytes, 0 for none
};

struct Result {
  bool hung = false;
  bool exited = false;
  int status = -1;  // exit status when exited
  int signal = 0;   // terminating signal otherwise
  std::string err;  // standard error
  std::string describe() const;
};

// Runs `program` with no arguments. Standard input receives what `input` yields (for
// In::pipe), then is closed. Standard output goes to `on_out` in chunks (for Out::pipe).
// A child still running `hang_guard_seconds` after its input was written is killed and counts
// as hung.
Result run(const std::string& program, const Streams& streams, Pattern& input,
           const std::function<void(std::string_view)>& on_out, int hang_guard_seconds = 600);

// Runs `program` on `input` with an address space of 128 MiB, far less than the input needs;
// what it writes to standard output goes to `out`.
Result run_short_of_memory(const std::string& program, Pattern& input, std::string& out);

// Whether this build runs under AddressSanitizer, whose shadow memory alone needs far more
// address space than run_short_of_memory allows.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kBuiltWithAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kBuiltWithAsan = true;
#else
inline constexpr bool kBuiltWithAsan = false;
#endif
#else
inline constexpr bool kBuiltWithAsan = false;
#endif

}  // namespace fault
