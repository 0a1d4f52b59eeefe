// The image that every command of opterm-emu names first ("run ELF ...").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace opterm_emu {

// "" when `args` begin with the image's name, else why not, for "<command>: ..." ("name the image
// first (<command> ELF<rest>)", or that "-" names no image: an image is read by its name, as its
// symbols and sections are looked up in it). `command` is "opterm-emu run".
std::string image_argument_problem(const std::vector<std::string>& args, std::string_view command,
                                   std::string_view rest);

}  // namespace opterm_emu
