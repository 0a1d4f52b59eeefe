// A record of outside inputs as the user hands it to --replay: board_setup::parse_outside_inputs
// on any text. Facts checked: a refusal is one line naming what is wrong; an accepted record's
// inputs keep their order in time, and written out again they read back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "tools/lib/board_setup/outside_inputs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto inputs = board_setup::parse_outside_inputs(text, error);
    if (!inputs) {
        fuzz::check(!error.empty(), "a refusal says why");
        return 0;
    }
    for (std::size_t i = 1; i < inputs->size(); ++i) {
        fuzz::check((*inputs)[i - 1].cycle <= (*inputs)[i].cycle, "the inputs keep their order");
    }
    const std::string written = board_setup::outside_inputs_text(*inputs);
    const auto again = board_setup::parse_outside_inputs(written, error);
    fuzz::check(again.has_value() && board_setup::outside_inputs_text(*again) == written,
                "a record written out reads back the same");
    return 0;
}
