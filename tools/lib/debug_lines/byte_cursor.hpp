// A cursor over a span of bytes in DWARF's encodings (little-endian fixed sizes, LEB128): every
// read is bounds-checked, and a read past the end leaves the cursor failed and returns 0, so a
// decoder reads on and checks failed() once at the points that matter.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace debug_lines {

class ByteCursor {
  public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes, std::size_t at = 0)
        : bytes_(bytes), at_(at), failed_(at > bytes.size()) {}

    std::size_t position() const { return at_; }
    bool at_end() const { return at_ >= bytes_.size(); }
    bool failed() const { return failed_; }
    std::size_t left() const { return failed_ || at_ > bytes_.size() ? 0 : bytes_.size() - at_; }

    std::uint64_t fixed(unsigned size);
    std::uint8_t u8() { return static_cast<std::uint8_t>(fixed(1)); }
    std::uint64_t uleb();
    std::int64_t sleb();
    // A string ending at a zero byte; the zero is passed over.
    std::string_view string();
    void skip(std::uint64_t count);

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_;
    bool failed_;
};

}  // namespace debug_lines
