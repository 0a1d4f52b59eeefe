#include "tools/opterm-budget/indirect_call_rule.hpp"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "tools/lib/elf/symbol_table.hpp"
#include "tools/opterm-budget/image_lookup.hpp"

namespace opterm_budget {

namespace {

std::string hex(std::uint32_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

bool in_flash(const elf::Symbol& symbol) {
    return symbol.address - kFlashBase < kFlashBytes;  // below the base wraps past the size
}

// The functions whose addresses a constant table holds, or a problem when it holds anything else.
std::vector<const elf::Symbol*> table_entries(const elf::ElfImage& image, const elf::Symbol& table,
                                              std::vector<std::string>& problems) {
    std::vector<const elf::Symbol*> functions;
    // In 64 bits: a table at the top of the address space, or one claiming more bytes than the
    // flash holds, must neither wrap around nor be walked word by word.
    const std::uint64_t end = std::uint64_t{table.address} + table.size;
    // cppcheck-suppress unsignedLessThanZero ; kFlashBase is 0 on this chip: the range reads whole
    if (table.address < kFlashBase || end > std::uint64_t{kFlashBase} + kFlashBytes) {
        problems.push_back("table " + elf::SymbolTable::demangle(table.name) + " at " +
                           hex(table.address) + " (" + std::to_string(table.size) +
                           " bytes) lies outside the flash");
        return functions;
    }
    // cppcheck-suppress unsignedLessThanZero ; a bound on the walk, no sign test
    for (std::uint64_t word_address = table.address; word_address + 4 <= end; word_address += 4) {
        const auto at = static_cast<std::uint32_t>(word_address);
        const auto word = word_at(image, at);
        if (word && *word == 0) {
            continue;  // an empty entry
        }
        const elf::Symbol* function =
            word && (*word & 1u) != 0 ? function_at(image, *word) : nullptr;
        if (function == nullptr) {
            problems.push_back("table " + elf::SymbolTable::demangle(table.name) + " holds " +
                               (word ? hex(*word) : std::string("no content")) + " at " + hex(at) +
                               ", which is no function entry");
            continue;
        }
        functions.push_back(function);
    }
    return functions;
}

// Call-graph titles of a function of the image (its linker name when no call-graph file defines
// it, which then leaves the bound unknown unless it is a library function).
std::vector<std::string> titles_of(const CallGraph& graph, const std::string& linker_name) {
    std::vector<std::string> titles = graph.titles_of(linker_name);
    if (titles.empty()) {
        titles.push_back(linker_name);
    }
    return titles;
}

}  // namespace

std::map<std::string, std::set<std::string>> address_taken_functions(const elf::ElfImage& image) {
    std::map<std::uint32_t, const elf::Symbol*> functions;
    for (const elf::Symbol& symbol : image.symbols) {
        if (symbol.kind == elf::SymbolKind::Function) {
            functions.emplace(symbol.address | 1u, &symbol);
        }
    }
    std::map<std::string, std::set<std::string>> taken;
    for (const elf::Symbol& symbol : image.symbols) {
        if (!in_flash(symbol) || symbol.address == kFlashBase || symbol.size < 4) {
            continue;
        }
        std::vector<const elf::Symbol*> found;
        bool only_functions = true;
        for (std::uint32_t at = (symbol.address + 3) & ~3u; at + 4 <= symbol.address + symbol.size;
             at += 4) {
            const std::uint32_t word = word_at(image, at).value_or(0xFFFFFFFF);
            const auto function = functions.find(word);
            if (function != functions.end()) {
                found.push_back(function->second);
            } else if (word != 0) {
                only_functions = false;
            }
        }
        // A table holds nothing else; in code, a function's address among its constants.
        const bool counts = symbol.kind == elf::SymbolKind::Function || only_functions;
        for (const elf::Symbol* function : found) {
            if (counts) {
                taken[function->name].insert(elf::SymbolTable::demangle(symbol.name));
            }
        }
    }
    return taken;
}

IndirectCallTargets resolve_indirect_calls(const elf::ElfImage& image, const CallGraph& graph,
                                           const std::vector<IndirectCallList>& lists,
                                           const std::set<std::string>& entered_from_outside) {
    IndirectCallTargets resolved;
    std::set<std::string> listed;  // linker names of every listed target
    for (const IndirectCallList& list : lists) {
        std::vector<std::string> targets;
        for (const std::string& name : list.targets) {
            const auto symbols = symbols_named(image, name);
            if (symbols.empty()) {
                resolved.problems.push_back("the targets of the pointer calls in " + list.caller +
                                            " name " + name + ", which the image does not hold");
            }
            for (const elf::Symbol* symbol : symbols) {
                const auto functions = symbol->kind == elf::SymbolKind::Function
                                           ? std::vector<const elf::Symbol*>{symbol}
                                           : table_entries(image, *symbol, resolved.problems);
                for (const elf::Symbol* function : functions) {
                    listed.insert(function->name);
                    for (std::string& title : titles_of(graph, function->name)) {
                        if (std::find(targets.begin(), targets.end(), title) == targets.end()) {
                            targets.push_back(std::move(title));
                        }
                    }
                }
            }
        }
        const auto callers = symbols_named(image, list.caller);
        if (callers.empty()) {
            resolved.problems.push_back("a list of pointer-call targets names the caller " +
                                        list.caller + ", which the image does not hold");
        }
        for (const elf::Symbol* caller : callers) {
            for (const std::string& title : titles_of(graph, caller->name)) {
                auto& all = resolved.by_caller[title];
                all.insert(all.end(), targets.begin(), targets.end());
            }
        }
    }
    for (const auto& [function, holders] : address_taken_functions(image)) {
        if (!listed.contains(function) && !entered_from_outside.contains(function)) {
            std::string where;
            for (const std::string& holder : holders) {
                where += (where.empty() ? "" : ", ") + holder;
            }
            resolved.problems.push_back("the address of " + elf::SymbolTable::demangle(function) +
                                        " is taken (in " + where +
                                        "), but no list of pointer-call targets names it");
        }
    }
    return resolved;
}

}  // namespace opterm_budget
