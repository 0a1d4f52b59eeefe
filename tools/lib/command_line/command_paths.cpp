#include "tools/lib/command_line/command_paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <utility>

#include "tools/lib/command_line/output_paths.hpp"

namespace command_line {

namespace fs = std::filesystem;

namespace {

// Where a path leads: the file a write through it would reach (symbolic links of the name itself
// followed, "." and ".." and the links of its folders resolved, the part that does not exist yet
// taken as written) and, when that file exists, its device and inode, which hard links share.
struct Place {
    fs::path where;
    bool exists = false;
    bool folder = false;
    dev_t device = 0;
    ino_t inode = 0;
};

Place place_of(const std::string& path) {
    constexpr int kMostLinks = 40;
    fs::path at = path;
    for (int links = 0; links < kMostLinks; ++links) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        std::error_code ec;
        const fs::path link = fs::read_symlink(at, ec);
        if (ec) {
            break;
        }
        at = link.is_absolute() ? link : at.parent_path() / link;
    }
    Place place;
    std::error_code ec;
    place.where = fs::weakly_canonical(fs::absolute(at, ec), ec);
    if (ec) {
        place.where = fs::absolute(at, ec).lexically_normal();
    }
    if (!place.where.has_filename() && place.where.has_relative_path()) {
        place.where = place.where.parent_path();  // "a/b/" is the folder a/b
    }
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
        place.exists = true;
        place.folder = S_ISDIR(info.st_mode);
        place.device = info.st_dev;
        place.inode = info.st_ino;
    }
    return place;
}

bool same_place(const Place& a, const Place& b) {
    if (a.exists && b.exists) {
        return a.device == b.device && a.inode == b.inode;
    }
    return a.where == b.where;
}

// The first name of `inner` below `outer`, when `inner` lies strictly under `outer`; else "".
std::string first_name_below(const fs::path& outer, const fs::path& inner) {
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *o != *i) {
            return "";
        }
    }
    return i == inner.end() ? "" : i->string();
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

}  // namespace

void CommandPaths::read(std::string option, std::string path) {
    if (path != "-") {
        paths_.push_back({std::move(option), std::move(path), Use::Read, {}});
    }
}

void CommandPaths::read_folder(std::string option, std::string path, std::string suffix) {
    paths_.push_back({std::move(option), std::move(path), Use::ReadFolder, {std::move(suffix)}});
}

void CommandPaths::kept(std::string option, std::string path) {
    paths_.push_back({std::move(option), std::move(path), Use::Kept, {}});
}

void CommandPaths::written(std::string option, std::string path) {
    paths_.push_back({std::move(option), std::move(path), Use::Written, {}});
}

void CommandPaths::folder(std::string option, std::string path, std::vector<std::string> names) {
    paths_.push_back({std::move(option), std::move(path), Use::Folder, std::move(names)});
}

PathRefusal CommandPaths::refusal() const {
    for (const Named& named : paths_) {
        std::string why;
        switch (named.use) {
            case Use::Read:
            case Use::ReadFolder:
                break;  // its reader says what is wrong with it
            case Use::Kept:
                why = unmakeable_name_problem(named.path, true);
                break;
            case Use::Written:
                why = output_file_problem(named.path);
                break;
            case Use::Folder:
                why = output_folder_problem(named.path);
                break;
        }
        if (!why.empty()) {
            return {named.option + ": " + why, ExitStatus::Failed};
        }
    }
    std::vector<Place> places;
    places.reserve(paths_.size());
    for (const Named& named : paths_) {
        // cppcheck-suppress useStlAlgorithm ; reads better than transform with a back_inserter
        places.push_back(place_of(named.path));
    }
    const auto text = [](const Named& named) { return named.option + " " + quoted(named.path); };
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        for (std::size_t j = i + 1; j < paths_.size(); ++j) {
            const Named& a = paths_[i];
            const Named& b = paths_[j];
            const auto reads = [](const Named& named) {
                return named.use == Use::Read || named.use == Use::ReadFolder;
            };
            if (reads(a) && reads(b)) {
                continue;  // reading one file twice harms nothing
            }
            const auto is_folder = [](const Named& named) {
                return named.use == Use::Folder || named.use == Use::ReadFolder;
            };
            if (same_place(places[i], places[j])) {
                const bool folders = is_folder(a) && is_folder(b);
                const bool mixed = is_folder(a) != is_folder(b);
                return {text(a) + " and " + text(b) +
                            (folders ? " name the same folder"
                             : mixed ? " name the same path, a file for one and a folder for the "
                                       "other"
                                     : " name the same file"),
                        ExitStatus::BadArguments};
            }
            for (const auto& [outer, inner, o, n] :
                 {std::tuple{&a, &b, i, j}, std::tuple{&b, &a, j, i}}) {
                const std::string below = first_name_below(places[o].where, places[n].where);
                if (below.empty()) {
                    continue;
                }
                if (!is_folder(*outer) && !places[o].folder) {
                    return {text(*inner) + " lies under " + text(*outer) +
                                ", which is a file, not a folder",
                            ExitStatus::BadArguments};
                }
                if (outer->use == Use::ReadFolder) {
                    const std::string& suffix = outer->names.front();
                    if (inner->use == Use::Written && inner->path.ends_with(suffix)) {
                        return {text(*inner) + " lies in " + text(*outer) + ", whose *" + suffix +
                                    " files the command reads",
                                ExitStatus::BadArguments};
                    }
                    continue;
                }
                if (outer->use != Use::Folder) {
                    continue;
                }
                if (outer->names.empty() && inner->use != Use::Read) {
                    return {text(*inner) + " lies in the folder of " + text(*outer) +
                                ", which holds that option's files alone",
                            ExitStatus::BadArguments};
                }
                if (std::find(outer->names.begin(), outer->names.end(), below) !=
                    outer->names.end()) {
                    return {
                        text(*inner) + " is where " + outer->option + " writes " + quoted(below),
                        ExitStatus::BadArguments};
                }
            }
        }
    }
    return {};
}

}  // namespace command_line
