#include "tools/lib/image_coverage/coverage_file.hpp"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "sim/core/replacement_file.hpp"
#include "tools/lib/elf/section_contents.hpp"
#include "tools/lib/image_coverage/lcov_writer.hpp"
#include "tools/lib/image_coverage/source_lines.hpp"

namespace image_coverage {

std::optional<CoverageFile> CoverageFile::prepare(const std::string& image_path,
                                                  const std::string& path, std::string& error) {
    const auto file = elf::read_image_file(image_path, error);
    if (!file) {
        return std::nullopt;
    }
    auto table = debug_lines::line_table_of_elf(*file, error);
    auto mapping = table ? elf::mapping_symbols(*file, error) : std::nullopt;
    if (!table || !mapping) {
        error = image_path + ": " + error;
        return std::nullopt;
    }
    return CoverageFile(path, std::move(*table), std::move(*mapping));
}

std::string CoverageFile::write(const emulator::InstructionCoverage& coverage,
                                const elf::ElfImage& image, const std::string& test_name) const {
    std::ostringstream text;
    write_lcov(text, test_name, source_lines(table_, coverage, image, mapping_));
    const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) {
            return "cannot create folder " + parent.string() + ": " + ec.message();
        }
    }
    sim::ReplacementFile file;
    if (std::string problem = file.open(path_); !problem.empty()) {
        return problem;
    }
    std::FILE* stream = file.stream();
    const std::string bytes = text.str();
    if (stream == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
        return "cannot write " + path_;
    }
    return file.commit();
}

}  // namespace image_coverage
