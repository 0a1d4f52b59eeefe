// Box widgets: a grey body and four one-pixel lines, lit from the top left (raised) or the bottom
// right (sunken). The "outer" forms put the right line just outside the body.
#pragma once

#include <cstdint>

void raised_box(std::uint32_t x, std::uint32_t y, unsigned int w, unsigned int h);
void sunken_box(std::uint32_t x, std::uint32_t y, unsigned int w, unsigned int h);
void raised_box_outer(std::uint32_t x, std::uint32_t y, unsigned int w, unsigned int h);
void sunken_box_outer(std::uint32_t x, std::uint32_t y, unsigned int w, unsigned int h);
