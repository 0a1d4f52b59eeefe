#include "tools/lib/pictures/png_reader.hpp"

#include <png.h>

#include <filesystem>
#include <system_error>

namespace pictures {

std::optional<RgbPicture> read_png(const std::string& path, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = path + " is a folder, not a picture";
        return std::nullopt;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        error = "cannot read " + path + ": " + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGB;
    RgbPicture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
        error = "cannot decode " + path + ": " + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    png_image_free(&image);
    return picture;
}

RgbPicture unscaled(RgbPicture picture, int width, int height) {
    const int scale = picture.width / width;
    if (scale <= 1 || picture.width != scale * width || picture.height != scale * height) {
        return picture;
    }
    RgbPicture small{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t from =
                (std::size_t(y) * scale * picture.width + std::size_t(x) * scale) * 3;
            const std::size_t to = (std::size_t(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c) {
                small.rgb[to + c] = picture.rgb[from + c];
            }
        }
    }
    return small;
}

}  // namespace pictures
