// An animated GIF read back with giflib (DGifSlurp): each picture as 8-bit R G B rows, top to
// bottom, through its own palette or the file's, with the time it shows.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct GifFrames {
    bool ok = false;
    std::string error;  // why it could not be read
    int width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> rgb;  // per picture
    std::vector<int> delays;                     // per picture, in centiseconds
};

inline GifFrames read_gif(const std::filesystem::path& path) {
    GifFrames frames;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (gif == nullptr) {
        frames.error = "cannot open " + path.string() + ": " + GifErrorString(code);
        return frames;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        frames.error = "cannot decode " + path.string() + ": " + GifErrorString(gif->Error);
        DGifCloseFile(gif, &code);
        return frames;
    }
    frames.width = gif->SWidth;
    frames.height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const ColorMapObject* map =
            image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        if (map == nullptr || image.ImageDesc.Left != 0 || image.ImageDesc.Top != 0 ||
            image.ImageDesc.Width != frames.width || image.ImageDesc.Height != frames.height) {
            frames.error = "picture " + std::to_string(i) +
                           " has no palette or does not cover "
                           "the screen";
            DGifCloseFile(gif, &code);
            return frames;
        }
        std::vector<std::uint8_t> rgb;
        const std::size_t pixels = static_cast<std::size_t>(frames.width) * frames.height;
        for (std::size_t p = 0; p < pixels; ++p) {
            const GifColorType colour = map->Colors[image.RasterBits[p] % map->ColorCount];
            rgb.insert(rgb.end(), {colour.Red, colour.Green, colour.Blue});
        }
        frames.rgb.push_back(std::move(rgb));
        GraphicsControlBlock control{};
        frames.delays.push_back(
            DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK ? control.DelayTime : -1);
    }
    DGifCloseFile(gif, &code);
    frames.ok = true;
    return frames;
}

}  // namespace test_support
