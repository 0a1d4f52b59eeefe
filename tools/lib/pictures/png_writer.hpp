// Writes a picture as an 8-bit RGB PNG file (the simulated panel, for people and for tests), whole
// or not at all (sim/core/replacement_file.hpp).
//
// For tests of signals that come while a tool writes its pictures: OPTERM_PICTURE_PAUSE_MS=N in
// the environment makes every picture wait N milliseconds (at most 10,000) once it is written
// beside its name and before it takes its place. Nothing else reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

// `rgb` holds width x height pixels, R G B each, rows top to bottom. Creates missing parent
// folders. Returns false with a message in `error` (if given) when the picture is malformed or the
// file cannot be written; on success `error` is cleared.
bool write_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
               std::string* error);

}  // namespace pictures
