// The firmware image in the emulator as the processor of a bench board (tools/lib/bench). Any
// number of them may be open at once: each has its own engine and board.
#pragma once

#include <memory>
#include <string>

#include "tools/lib/bench/bench_processor.hpp"

namespace opterm_emu {

// BenchError File when the image cannot be read or loaded.
std::unique_ptr<bench::BenchProcessor> make_bench_image_processor(const std::string& elf_path);

}  // namespace opterm_emu
