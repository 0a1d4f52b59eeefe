// The fuzzer's bytes read front to back as small numbers and words; past the end every number is 0,
// so a target never needs to count what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fuzz {

class ByteReader {
  public:
    ByteReader(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    bool empty() const { return at_ >= bytes_.size(); }
    std::uint8_t byte() { return empty() ? 0 : bytes_[at_++]; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::uint32_t u32() { return std::uint32_t{u16()} | std::uint32_t{u16()} << 16; }
    // Whatever is left, and nothing after it.
    std::span<const std::uint8_t> rest() {
        const auto left = bytes_.subspan(at_);
        at_ = bytes_.size();
        return left;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// The bytes as command-line words: each NUL or line feed ends a word (so a starting input can hold
// one word a line); empty words count, as a shell's "" does.
inline std::vector<std::string> split_words(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> words;
    std::string word;
    for (const std::uint8_t b : bytes) {
        if (b == 0 || b == '\n') {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(b));
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

}  // namespace fuzz
