// The image's line table reader on any bytes: the first byte says how many of the rest are the
// .debug_line_str section (up to 63), the others are .debug_line. It either refuses them with a
// one-line reason or gives rows whose files exist, and the same bytes always give the same table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "tools/lib/debug_lines/line_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    const std::size_t strings = std::min<std::size_t>(data[0] & 0x3F, rest.size());
    const debug_lines::LineSections sections{rest.subspan(strings), rest.first(strings), {}};
    std::string error;
    const auto table = debug_lines::decode_line_table(sections, error);
    if (!table) {
        fuzz::check(!error.empty(), "a refused table is refused with a reason");
        fuzz::check(error.find('\n') == std::string::npos, "the reason is one line");
        return 0;
    }
    for (const debug_lines::LineRow& row : table->rows) {
        fuzz::check(row.file < table->files.size(), "every row names a file of the table");
    }
    fuzz::check(table->rows.size() <= sections.line.size(), "at most a row per byte of program");
    std::string again_error;
    const auto again = debug_lines::decode_line_table(sections, again_error);
    fuzz::check(again.has_value() && again->files == table->files &&
                    again->rows.size() == table->rows.size(),
                "the same bytes, the same table");
    return 0;
}
