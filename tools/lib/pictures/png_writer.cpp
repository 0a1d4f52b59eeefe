#include "tools/lib/pictures/png_writer.hpp"

#include <png.h>

#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "sim/core/replacement_file.hpp"

namespace pictures {

namespace {

bool fail(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

// libpng's errors, taken instead of its own handler, which would print a line of its own: the
// errno of the moment (a write that failed sets it) is kept, and the encoding abandoned.
extern "C" [[noreturn]] void on_png_error(png_structp png, png_const_charp /*message*/) {
    *static_cast<int*>(png_get_error_ptr(png)) = errno;
    png_longjmp(png, 1);
}

extern "C" void on_png_warning(png_structp /*png*/, png_const_charp /*message*/) {}

// libpng reports errors by longjmp; this keeps every object with a destructor out of the frame that
// calls setjmp. Returns nullptr on success, else what failed; `failed_errno` is then the errno of
// the failure (0 for none).
const char* encode(std::FILE* file, png_uint_32 width, png_uint_32 height, const std::uint8_t* rgb,
                   int& failed_errno) {
    failed_errno = 0;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failed_errno, on_png_error, on_png_warning);
    if (png == nullptr) {
        return "cannot create the PNG encoder";
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return "cannot create the PNG encoder";
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return "PNG encoding failed";
    }
    errno = 0;  // from here on, set only by a write that fails
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Panel pictures are mostly areas of one colour: the Sub filter on every row packs them nearly
    // as small as libpng's default search over the five filters per row, in much less time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_write_row(png, rgb + y * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}

// The pause of OPTERM_PICTURE_PAUSE_MS (see png_writer.hpp), at most 10 s.
void pause_for_tests() {
    static const long pause_ms = [] {
        const char* text = std::getenv("OPTERM_PICTURE_PAUSE_MS");
        const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
        return value < 0 ? 0 : value > 10000 ? 10000 : value;
    }();
    if (pause_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
}

}  // namespace

bool write_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
               std::string* error) {
    if (width <= 0 || height <= 0) {
        return fail(error, "picture size " + std::to_string(width) + " x " +
                               std::to_string(height) + " is not positive");
    }
    const std::size_t expected =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    if (rgb.size() != expected) {
        return fail(error, "picture data holds " + std::to_string(rgb.size()) + " bytes, a " +
                               std::to_string(width) + " x " + std::to_string(height) +
                               " RGB picture needs " + std::to_string(expected));
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) {
            return fail(error, "cannot create folder " + parent.string() + ": " + ec.message());
        }
    }
    // Whole or not at all: a picture that cannot be written (a full disk, a signal) never leaves a
    // cut file in the place of a good old one.
    sim::ReplacementFile file;
    if (const std::string problem = file.open(path); !problem.empty()) {
        return fail(error, problem);
    }
    std::FILE* stream = file.stream();
    if (stream == nullptr) {
        return fail(error, "cannot open " + path + " for writing: " + std::strerror(errno));
    }
    int failed_errno = 0;
    const char* problem = encode(stream, static_cast<png_uint_32>(width),
                                 static_cast<png_uint_32>(height), rgb.data(), failed_errno);
    if (problem != nullptr) {
        return fail(error, failed_errno != 0
                               ? "cannot write " + path + ": " + std::strerror(failed_errno)
                               : std::string(problem) + " in " + path);
    }
    pause_for_tests();
    if (const std::string failed = file.commit(); !failed.empty()) {
        return fail(error, failed);
    }
    if (error != nullptr) {
        error->clear();
    }
    return true;
}

}  // namespace pictures
