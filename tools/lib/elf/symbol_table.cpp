#include "tools/lib/elf/symbol_table.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace elf {

SymbolTable::SymbolTable(std::vector<Symbol> symbols) {
    entries_.reserve(symbols.size());
    for (auto& symbol : symbols) {
        std::string readable = demangle(symbol.name);
        entries_.push_back(Entry{std::move(symbol), std::move(readable)});
    }
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.symbol.address < b.symbol.address;
    });
}

namespace {

// The demangler expands back-references, so a short crafted name can ask it for an enormous text.
// Names past these bounds stay as the linker wrote them: the longest in today's image is 72 bytes
// with 4 references, the host programs' heaviest template names some 18.
constexpr std::size_t kLongestDemangled = 1024;
constexpr std::size_t kMostReferences = 32;

bool safe_to_demangle(const std::string& name) {
    if (name.size() > kLongestDemangled) {
        return false;
    }
    // A reference is S or T, an optional number in digits and capitals, and '_' (S_, S3_, T_,
    // T0_); a name part that happens to look the same only counts against the name.
    std::size_t references = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] != 'S' && name[i] != 'T') {
            continue;
        }
        std::size_t end = i + 1;
        while (end < name.size() && (std::isdigit(static_cast<unsigned char>(name[end])) != 0 ||
                                     std::isupper(static_cast<unsigned char>(name[end])) != 0)) {
            ++end;
        }
        references += end < name.size() && name[end] == '_' ? 1 : 0;
    }
    return references <= kMostReferences;
}

}  // namespace

std::string SymbolTable::demangle(const std::string& name) {
    if (!safe_to_demangle(name)) {
        return name;
    }
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && text ? std::string(text.get()) : name;
}

std::string SymbolTable::describe(std::uint32_t address) const {
    // Functions and variables first; a linker symbol only where it marks the very address.
    const Entry* best = nullptr;
    for (const Entry& entry : entries_) {
        const Symbol& s = entry.symbol;
        if (s.address > address) {
            break;
        }
        const bool holds = s.size != 0 ? address - s.address < s.size : address == s.address;
        if (holds && (best == nullptr || (best->symbol.size == 0 && s.size != 0))) {
            best = &entry;
        }
    }
    if (best == nullptr) {
        return {};
    }
    const std::uint32_t offset = address - best->symbol.address;
    if (offset == 0) {
        return best->readable;
    }
    char text[16];
    std::snprintf(text, sizeof text, "+0x%x", static_cast<unsigned>(offset));
    return best->readable + text;
}

std::optional<std::uint32_t> SymbolTable::address_of(std::string_view name) const {
    for (const Entry& entry : entries_) {
        const std::string_view readable = entry.readable;
        if (entry.symbol.name == name || readable == name ||
            readable.substr(0, readable.find('(')) == name) {
            return entry.symbol.address;
        }
    }
    return std::nullopt;
}

}  // namespace elf
