// fontgen: draws the terminal's three bitmap fonts from scalable faces and writes them as firmware
// source (and, on request, a specimen picture to judge them by).
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/core/replacement_file.hpp"
#include "tools/fontgen/command_line.hpp"
#include "tools/fontgen/cpp_emitter.hpp"
#include "tools/fontgen/font_builder.hpp"
#include "tools/fontgen/font_descriptions.hpp"
#include "tools/fontgen/freetype_face.hpp"
#include "tools/fontgen/specimen.hpp"
#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/command_line/guarded_main.hpp"
#include "tools/lib/command_line/version.hpp"

namespace fontgen {

namespace {

// Whole or not at all: a table that cannot be written leaves the committed one as it was.
void write_text_file(const std::filesystem::path& file, const std::string& text) {
    sim::ReplacementFile replacement;
    std::string failed = replacement.open(file.string());
    if (failed.empty()) {
        failed = replacement.write(text);
    }
    if (failed.empty()) {
        failed = replacement.commit();
    }
    if (!failed.empty()) {
        throw std::runtime_error(file.string() + ": cannot write (" + failed + ")");
    }
}

command_line::ExitStatus run(const Options& options) {
    if (options.out_dir && !std::filesystem::is_directory(*options.out_dir)) {
        throw std::runtime_error(options.out_dir->string() + ": no such folder");
    }
    // Every font is built before any file is written, so a failure leaves the old files whole.
    std::vector<EncodedFont> fonts;
    for (const FontDescription& font : font_descriptions()) {
        const FreeTypeFace face(options.font_dir / font.face_file);
        fonts.push_back(build_font(face, font));
    }
    if (options.out_dir) {
        for (std::size_t i = 0; i < fonts.size(); ++i) {
            const FontDescription& font = font_descriptions()[i];
            write_text_file(*options.out_dir / font.header_file, emit_font_header(font, fonts[i]));
        }
    }
    if (options.specimen) {
        write_specimen(*options.specimen, fonts, options.zoom);
    }
    return command_line::ExitStatus::Success;
}

}  // namespace

}  // namespace fontgen

// Errors are one line on stderr: BadArguments for arguments it does not accept, Failed for a face
// that cannot be read or a file that cannot be written; the usage only on --help. Nothing may end
// it in an uncaught exception.
int main(int argc, char** argv) {
    return command_line::tool_main("fontgen", [&](std::ostream& out, std::ostream& err) {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        fontgen::Options options;
        try {
            options = fontgen::parse_command_line(arguments);
        } catch (const std::invalid_argument& error) {
            return command_line::exit_code(command_line::fail(
                err, "fontgen", error.what(), command_line::ExitStatus::BadArguments));
        }
        if (options.help) {
            out << fontgen::usage_text();
            return command_line::exit_code(command_line::ExitStatus::Success);
        }
        if (options.version) {
            std::cout << command_line::version_line("fontgen") << "\n";
            return command_line::exit_code(command_line::ExitStatus::Success);
        }
        return command_line::exit_code(fontgen::run(options));
    });
}
