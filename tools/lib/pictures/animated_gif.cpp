#include "tools/lib/pictures/animated_gif.hpp"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "sim/core/replacement_file.hpp"
#include "tools/lib/pictures/indexed_picture.hpp"

namespace pictures {

// giflib writes through a descriptor of its own (a duplicate, which it closes) into the replacement
// file, which takes the animation's place only once giflib has written its trailer.
struct AnimatedGif::File {
    sim::ReplacementFile replacement;
    GifFileType* gif = nullptr;
    bool failed = false;  // a picture could not be added: the animation is never put in place
};

namespace {

std::string gif_error(const std::string& what, int code) {
    const char* text = GifErrorString(code);
    return what + ": " + (text != nullptr ? text : "giflib error " + std::to_string(code));
}

// The application extension that makes viewers play the animation in a loop, without end.
bool put_endless_loop(GifFileType* gif) {
    static const char kApplication[] = "NETSCAPE2.0";
    std::array<GifByteType, 3> loop = {1, 0, 0};  // sub-block 1, loop count 0: for ever
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, kApplication) == GIF_OK &&
           EGifPutExtensionBlock(gif, static_cast<int>(loop.size()), loop.data()) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

std::unique_ptr<AnimatedGif> AnimatedGif::open(const std::string& path, int width, int height,
                                               std::string& error) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            error = "cannot make the folder " + folder.string() + ": " + ec.message();
            return nullptr;
        }
    }
    auto file = std::make_unique<File>();
    if (error = file->replacement.open(path); !error.empty()) {
        return nullptr;
    }
    const int fd = ::dup(file->replacement.descriptor());
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    int code = 0;
    file->gif = EGifOpenFileHandle(fd, &code);
    if (file->gif == nullptr) {
        ::close(fd);
        error = gif_error("cannot create " + path, code);
        return nullptr;
    }
    EGifSetGifVersion(file->gif, true);
    if (EGifPutScreenDesc(file->gif, width, height, 8, 0, nullptr) != GIF_OK ||
        !put_endless_loop(file->gif)) {
        error = gif_error("cannot write " + path, file->gif->Error);
        EGifCloseFile(file->gif, &code);
        file->gif = nullptr;
        return nullptr;
    }
    return std::unique_ptr<AnimatedGif>(new AnimatedGif(std::move(file), width, height));
}

AnimatedGif::AnimatedGif(std::unique_ptr<File> file, int width, int height)
    : file_(std::move(file)), width_(width), height_(height) {}

AnimatedGif::~AnimatedGif() {
    if (file_->gif != nullptr) {
        int code = 0;
        EGifCloseFile(file_->gif, &code);  // an animation left unfinished is not put in place
    }
}

bool AnimatedGif::add(const std::vector<std::uint8_t>& rgb, int delay, bool& exact,
                      std::string& error) {
    GifFileType* gif = file_->gif;
    if (gif == nullptr) {
        error = "the animation is closed";
        return false;
    }
    const IndexedPicture picture = index_colours(rgb);
    exact = picture.exact;
    if (picture.indices.size() != static_cast<std::size_t>(width_) * height_) {
        error = "a picture of the wrong size";
        return false;
    }
    // A palette's length is a power of two in a GIF; the entries past the colours stay black.
    const int colours = static_cast<int>(picture.colour_count());
    const int bits = GifBitSize(colours);
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    if (map == nullptr) {
        error = "out of memory for a palette";
        return false;
    }
    for (int c = 0; c < colours; ++c) {
        const std::size_t at = static_cast<std::size_t>(c) * 3;
        map->Colors[c] = {picture.palette[at], picture.palette[at + 1], picture.palette[at + 2]};
    }
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay, NO_TRANSPARENT_COLOR};
    std::array<GifByteType, 4> extension{};
    EGifGCBToExtension(&control, extension.data());
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension.size()),
                               extension.data()) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width_, height_, false, map) == GIF_OK;
    GifFreeMapObject(map);
    std::vector<GifPixelType> row(static_cast<std::size_t>(width_));
    for (int y = 0; ok && y < height_; ++y) {
        const auto start = picture.indices.begin() + static_cast<std::ptrdiff_t>(y) * width_;
        row.assign(start, start + width_);
        ok = EGifPutLine(gif, row.data(), width_) == GIF_OK;
    }
    if (!ok) {
        error = gif_error("cannot write the animation", gif->Error);
        file_->failed = true;
    }
    return ok;
}

bool AnimatedGif::close(std::string& error) {
    if (file_->gif == nullptr) {
        return closed_;
    }
    int code = 0;
    const bool ended = EGifCloseFile(file_->gif, &code) == GIF_OK;
    file_->gif = nullptr;
    if (!ended) {
        error = gif_error("cannot finish the animation", code);
    } else if (file_->failed) {
        error = "a picture could not be added; the animation is not written";
    } else {
        error = file_->replacement.commit();
    }
    closed_ = error.empty();
    return closed_;
}

}  // namespace pictures
