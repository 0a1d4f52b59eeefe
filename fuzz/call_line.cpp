// The call monitor's parser on any argument vector (the bytes split into words): it either refuses
// with one line saying why, or gives calls whose arguments are within each operation's limits and
// read back from the words as written; the accepted calls written out again parse to the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/byte_reader.hpp"
#include "fuzz/fuzz_check.hpp"
#include "tools/lib/call_monitor/call_parsing.hpp"

namespace {

// The words of a call command that asks for `options`.
command_line::Args words_of(const call_monitor::CallOptions& options) {
    command_line::Args words;
    if (options.list) {
        words.emplace_back("--list");
    }
    if (options.image_snapshot) {
        words.emplace_back("--image-snapshot");
    }
    for (const auto& [name, value] :
         {std::pair{"--fram-image", options.fram_image},
          std::pair{"--flash-image", options.flash_image}, std::pair{"--png", options.png},
          std::pair{"--uart-in", options.uart_in}, std::pair{"--script", options.script}}) {
        if (value) {
            words.emplace_back(name);
            words.push_back(*value);
        }
    }
    words.emplace_back("--scale");
    words.push_back(std::to_string(options.scale));
    for (const call_monitor::OperationCall& call : options.calls) {
        if (&call != &options.calls.front()) {
            words.emplace_back(",");
        }
        words.emplace_back(call.operation->name);
        words.insert(words.end(), call.argument_texts.begin(), call.argument_texts.end());
    }
    return words;
}

bool same_calls(const call_monitor::CallOptions& a, const call_monitor::CallOptions& b) {
    if (a.list != b.list || a.image_snapshot != b.image_snapshot || a.fram_image != b.fram_image ||
        a.flash_image != b.flash_image || a.png != b.png || a.scale != b.scale ||
        a.uart_in != b.uart_in || a.script != b.script || a.calls.size() != b.calls.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.calls.size(); ++i) {
        if (a.calls[i].operation != b.calls[i].operation ||
            a.calls[i].arguments != b.calls[i].arguments) {
            return false;
        }
    }
    return true;
}

// A number the parser accepts reads the same written in decimal and in hexadecimal.
void check_number(const std::string& word) {
    const auto value = call_monitor::parse_call_number(word);
    if (!value) {
        return;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", *value);
    fuzz::check(call_monitor::parse_call_number(std::to_string(*value)) == value &&
                    call_monitor::parse_call_number(hex) == value,
                "a number reads back the same in decimal and hexadecimal");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const command_line::Args words = fuzz::split_words({data, size});
    for (const std::string& word : words) {
        check_number(word);
    }
    std::string error;
    const auto options = call_monitor::parse_call(words, error);
    if (!options) {
        fuzz::check(!error.empty(), "a refused call line is refused with a reason");
        fuzz::check(error.find('\n') == std::string::npos, "the reason is one line");
        return 0;
    }
    fuzz::check(options->scale >= 1 && options->scale <= 8, "the scale is 1..8");
    fuzz::check(options->list || options->script || !options->calls.empty(),
                "a call line calls something, or names the script of its calls");
    for (const call_monitor::OperationCall& call : options->calls) {
        fuzz::check(call.operation != nullptr, "every call names an operation");
        fuzz::check(call.argument_texts.size() == call.operation->arity,
                    "every call has its operation's arity");
        for (std::size_t i = 0; i < call.operation->arity; ++i) {
            fuzz::check(call.arguments[i] <= call.operation->limits[i],
                        "every argument is within its parameter's limit");
            fuzz::check(
                call_monitor::parse_call_number(call.argument_texts[i]) == call.arguments[i],
                "every argument is the number its word says");
        }
    }
    std::string again_error;
    const auto again = call_monitor::parse_call(words_of(*options), again_error);
    fuzz::check(again.has_value() && same_calls(*options, *again),
                "the accepted calls written out parse to the same calls");
    return 0;
}
