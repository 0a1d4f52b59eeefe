#include "tools/lib/image_coverage/source_lines.hpp"

#include <algorithm>

#include "tools/lib/emulator/memory_map.hpp"

namespace image_coverage {

CodeReader flash_reader(const elf::ElfImage& image) {
    return [&image](std::uint32_t address) -> std::optional<std::uint16_t> {
        const auto holding = std::find_if(
            image.segments.begin(), image.segments.end(), [address](const elf::Segment& segment) {
                return address >= segment.address &&
                       address - segment.address + 2 <= segment.bytes.size();
            });
        if (holding == image.segments.end()) {
            return std::nullopt;
        }
        const std::size_t at = address - holding->address;
        return static_cast<std::uint16_t>(holding->bytes[at] | holding->bytes[at + 1] << 8);
    };
}

bool is_conditional_branch(std::uint16_t first, std::uint16_t second) {
    if ((first & 0xF000) == 0xD000) {  // B<c> (T1); condition 0b1110 is UDF, 0b1111 SVC
        return ((first >> 8) & 0xE) != 0xE;
    }
    if ((first & 0xF500) == 0xB100) {  // CBZ, CBNZ
        return true;
    }
    // B<c>.W (T3): 11110 S cond imm6 : 10 J1 0 J2 imm11; conditions 0b111x are other encodings.
    return (first & 0xF800) == 0xF000 && (second & 0xD000) == 0x8000 && ((first >> 6) & 0xE) != 0xE;
}

namespace {

constexpr std::uint32_t kFlashEnd = emulator::memory::kFlashBase + emulator::memory::kFlashSize;

struct FileBuilder {
    std::map<std::uint32_t, std::uint64_t> lines;
    std::map<std::uint32_t, std::vector<BranchCounts>> branches;
    std::vector<FunctionCount> functions;
};

}  // namespace

std::vector<FileCoverage> source_lines(const debug_lines::LineTable& table,
                                       const emulator::InstructionCoverage& coverage,
                                       const elf::ElfImage& image,
                                       const std::vector<elf::MappingSymbol>& mapping) {
    const CodeReader code = flash_reader(image);
    std::vector<FileBuilder> files(table.files.size());
    // Which row holds each address, for placing the functions.
    std::map<std::uint32_t, const debug_lines::LineRow*> row_at;
    for (std::size_t i = 0; i + 1 < table.rows.size(); ++i) {
        const debug_lines::LineRow& row = table.rows[i];
        if (row.end_sequence || row.line == 0) {
            continue;
        }
        const std::uint32_t end = table.rows[i + 1].address;
        if (end == row.address && table.rows[i + 1].end_sequence) {
            continue;  // at the sequence's end: no instruction follows
        }
        // The first row at an address places a function that starts there.
        row_at.emplace(row.address, &row);
        FileBuilder& file = files[row.file];
        std::uint64_t& count = file.lines[row.line];
        if (end == row.address) {
            // A row of no length: the line's code was merged into what follows (an inlined call,
            // a statement folded into the next); the line was reached when the instruction at
            // its address executed.
            count = std::max(count, coverage.executed_at(row.address));
            continue;
        }
        // Only flash holds counts; a range beyond it (a crafted table's, up to the top of the
        // address space) is not walked, which also keeps the address from wrapping.
        const std::uint32_t stop = std::min(end, kFlashEnd);
        for (std::uint32_t address = row.address; address < stop; address += 2) {
            count = std::max(count, coverage.executed_at(address));
        }
        // The instructions one by one from the row's address, for its conditional branches.
        for (std::uint32_t address = row.address; address < stop;) {
            const auto first = code(address);
            if (!first) {
                break;
            }
            if (elf::in_data(mapping, address)) {
                address += 2;
                continue;
            }
            const auto second = code(address + 2);
            if (is_conditional_branch(*first, second.value_or(0))) {
                const std::uint64_t executed = coverage.executed_at(address);
                file.branches[row.line].push_back(BranchCounts{address, coverage.jumped_at(address),
                                                               coverage.fell_through_at(address),
                                                               executed > 0});
            }
            address += emulator::thumb_instruction_size(*first);
        }
    }
    for (const elf::Symbol& symbol : image.symbols) {
        if (symbol.kind != elf::SymbolKind::Function) {
            continue;
        }
        const auto found = row_at.find(symbol.address);
        if (found != row_at.end()) {
            files[found->second->file].functions.push_back(FunctionCount{
                symbol.name, found->second->line, coverage.executed_at(symbol.address)});
        }
    }
    std::vector<FileCoverage> result;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].lines.empty()) {
            continue;
        }
        std::sort(files[i].functions.begin(), files[i].functions.end(),
                  [](const FunctionCount& a, const FunctionCount& b) {
                      return a.line != b.line ? a.line < b.line : a.name < b.name;
                  });
        for (auto& [line, branches] : files[i].branches) {
            std::sort(
                branches.begin(), branches.end(),
                [](const BranchCounts& a, const BranchCounts& b) { return a.address < b.address; });
        }
        result.push_back(FileCoverage{table.files[i], std::move(files[i].lines),
                                      std::move(files[i].branches), std::move(files[i].functions)});
    }
    std::sort(result.begin(), result.end(),
              [](const FileCoverage& a, const FileCoverage& b) { return a.path < b.path; });
    return result;
}

}  // namespace image_coverage
