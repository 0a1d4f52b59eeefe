// A model's state as data: one listing of its fields, walked either to write them into a byte
// buffer or to read them back, so that what is saved and what is restored can never drift apart.
// A model lists its fields in a member `void visit_state(StateArchive& archive)`; values are kept
// little-endian in fixed widths, containers with their length first. A reader that runs out of
// bytes, or meets a length larger than what is left, stops reading and reports it through ok();
// the fields it did not reach keep what they held.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace sim {

class StateArchive;

// The unsigned integer a value is kept as: an enum as its underlying type, a bool as a byte.
template <typename T>
struct RawOf {
    using type = std::make_unsigned_t<T>;
};
template <>
struct RawOf<bool> {
    using type = std::uint8_t;
};
template <typename T>
requires std::is_enum_v<T>
struct RawOf<T> {
    using type = std::make_unsigned_t<std::underlying_type_t<T>>;
};

template <typename T>
concept ArchivedObject = requires(T& t, StateArchive& archive) {
    t.visit_state(archive);
};

class StateArchive {
  public:
    // Appends the visited fields to `out`.
    static StateArchive writer(std::vector<std::uint8_t>& out) { return StateArchive(&out, {}); }
    // Reads the visited fields from `in`, in the order they were written.
    static StateArchive reader(std::span<const std::uint8_t> in) {
        return StateArchive(nullptr, in);
    }

    bool loading() const { return out_ == nullptr; }
    // False once a read ran past the end of its bytes or met an impossible length.
    bool ok() const { return ok_; }
    // Bytes not read yet.
    std::size_t remaining() const { return in_.size() - read_; }

    template <typename T>
    requires std::integral<T> || std::is_enum_v<T>
    void value(T& v) {
        using Raw = typename RawOf<T>::type;
        if (loading()) {
            Raw raw{};
            if (!take(raw)) {
                return;
            }
            if constexpr (std::same_as<T, bool>) {
                v = raw != 0;
            } else {
                v = static_cast<T>(raw);
            }
        } else {
            put(static_cast<Raw>(v));
        }
    }
    void value(double& v) {
        auto raw = std::bit_cast<std::uint64_t>(v);
        value(raw);
        v = std::bit_cast<double>(raw);
    }
    template <ArchivedObject T>
    void value(T& v) {
        v.visit_state(*this);
    }
    template <typename T>
    void value(std::optional<T>& v) {
        bool present = v.has_value();
        value(present);
        if (!ok_) {
            return;
        }
        if (loading()) {
            if (!present) {
                v.reset();
                return;
            }
            if (!v) {
                v = T{};
            }
        } else if (!present) {
            return;
        }
        value(*v);
    }
    template <typename T, std::size_t N>
    void value(std::array<T, N>& v) {
        for (T& element : v) {
            value(element);
        }
    }
    template <typename T>
    void value(std::vector<T>& v) {
        sequence(v);
    }
    template <typename T>
    void value(std::deque<T>& v) {
        sequence(v);
    }
    void value(std::string& v) { sequence(v); }

    // Several fields in a row.
    template <typename... T>
    void values(T&... v) {
        (value(v), ...);
    }

    // A block of bytes whose length both sides know (a chip's memory, a RAM region).
    void bytes(std::span<std::uint8_t> block) {
        if (loading()) {
            if (remaining() < block.size()) {
                ok_ = false;
                read_ = in_.size();
                return;
            }
            std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(read_), block.size(),
                        block.begin());
            read_ += block.size();
        } else {
            out_->insert(out_->end(), block.begin(), block.end());
        }
    }

    // A value that must read back as written (a size fixed by the build): a mismatch stops the
    // reader, so that a state of another shape is never half applied.
    template <std::integral T>
    void expect(T fixed) {
        T seen = fixed;
        value(seen);
        if (seen != fixed) {
            ok_ = false;
        }
    }

  private:
    StateArchive(std::vector<std::uint8_t>* out, std::span<const std::uint8_t> in)
        : out_(out), in_(in) {}

    template <typename Raw>
    void put(Raw raw) {
        for (std::size_t i = 0; i < sizeof(Raw); ++i) {
            out_->push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(raw) >> (8 * i)));
        }
    }
    template <typename Raw>
    bool take(Raw& raw) {
        if (!ok_ || remaining() < sizeof(Raw)) {
            ok_ = false;
            return false;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(Raw); ++i) {
            v |= static_cast<std::uint64_t>(in_[read_ + i]) << (8 * i);
        }
        read_ += sizeof(Raw);
        raw = static_cast<Raw>(v);
        return true;
    }
    template <typename Sequence>
    void sequence(Sequence& s) {
        auto length = static_cast<std::uint64_t>(s.size());
        value(length);
        if (!ok_) {
            return;
        }
        if (loading()) {
            // Every element takes at least one byte, so a longer length is a damaged state.
            if (length > remaining()) {
                ok_ = false;
                return;
            }
            s.clear();
            s.resize(static_cast<std::size_t>(length));
        }
        for (auto& element : s) {
            value(element);
        }
    }

    std::vector<std::uint8_t>* out_;
    std::span<const std::uint8_t> in_;
    std::size_t read_ = 0;
    bool ok_ = true;
};

}  // namespace sim
