#include "tools/lib/debug_lines/byte_cursor.hpp"

namespace debug_lines {

std::uint64_t ByteCursor::fixed(unsigned size) {
    if (left() < size) {
        failed_ = true;
        return 0;
    }
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
        value |= std::uint64_t{bytes_[at_ + i]} << (8 * i);
    }
    at_ += size;
    return value;
}

std::uint64_t ByteCursor::uleb() {
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        if (left() == 0) {
            failed_ = true;
            return 0;
        }
        const std::uint8_t byte = bytes_[at_++];
        if (shift < 64) {
            value |= std::uint64_t{byte & 0x7Fu} << shift;
        }
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
}

std::int64_t ByteCursor::sleb() {
    std::uint64_t value = 0;
    unsigned shift = 0;
    std::uint8_t byte = 0;
    do {
        if (left() == 0) {
            failed_ = true;
            return 0;
        }
        byte = bytes_[at_++];
        if (shift < 64) {
            value |= std::uint64_t{byte & 0x7Fu} << shift;
        }
        shift += 7;
    } while ((byte & 0x80) != 0);
    if (shift < 64 && (byte & 0x40) != 0) {
        value |= ~std::uint64_t{0} << shift;  // the sign bit of the last byte, extended
    }
    return static_cast<std::int64_t>(value);
}

std::string_view ByteCursor::string() {
    const std::size_t start = at_;
    while (left() > 0) {
        if (bytes_[at_++] == 0) {
            return {reinterpret_cast<const char*>(bytes_.data()) + start, at_ - start - 1};
        }
    }
    failed_ = true;
    return {};
}

void ByteCursor::skip(std::uint64_t count) {
    if (left() < count) {
        failed_ = true;
        return;
    }
    at_ += static_cast<std::size_t>(count);
}

}  // namespace debug_lines
