#include "tools/opterm-budget/static_stack.hpp"

#include <algorithm>
#include <iterator>

#include "tools/opterm-budget/call_graph_folder.hpp"
#include "tools/opterm-budget/image_lookup.hpp"
#include "tools/opterm-budget/indirect_call_rule.hpp"
#include "tools/opterm-budget/library_functions.hpp"
#include "tools/opterm-budget/vector_handlers.hpp"

namespace opterm_budget {

std::optional<StaticStack> analyse_stack(const elf::ElfImage& image,
                                         const std::filesystem::path& image_path,
                                         const std::filesystem::path& call_graph_folder,
                                         const std::vector<IndirectCallList>& indirect_calls,
                                         const std::vector<std::string>& operations,
                                         std::string& error) {
    const auto loaded = load_call_graph(call_graph_folder, image_path, image.source_files, error);
    if (!loaded) {
        return std::nullopt;
    }
    StaticStack result;
    result.call_graph_files = loaded->files;
    const VectorHandlers vectors = vector_handlers(image);
    result.problems.insert(vectors.problems.begin(), vectors.problems.end());

    std::set<std::string> entered_from_outside(vectors.handlers.begin(), vectors.handlers.end());
    entered_from_outside.insert(vectors.reset);
    std::map<std::string, std::vector<std::string>> operation_names;  // to linker names
    // The callable operations are entered by callers of an image that keeps them (the firmware's
    // table of kept operations, "keep_<operation>"); an image without that table (a test image)
    // has none. Each missing from an image that keeps them is a problem.
    const bool keeps_operations =
        std::any_of(operations.begin(), operations.end(), [&](const std::string& operation) {
            return !symbols_named(image, "(anonymous namespace)::keep_" + operation).empty();
        });
    for (const std::string& operation : operations) {
        if (!keeps_operations) {
            break;
        }
        const auto symbols = symbols_named(image, operation);
        if (symbols.empty()) {
            result.problems.insert("the callable operation " + operation + " is not in the image");
        }
        for (const elf::Symbol* symbol : symbols) {
            entered_from_outside.insert(symbol->name);
            operation_names[operation].push_back(symbol->name);
        }
    }
    // The pointer-call lists are the firmware's: a list whose caller lies in a part that this
    // image does not link does not apply; one whose caller no object defines is stale.
    const auto applies = [&](const std::string& function) {
        return !loaded->left_out.contains(function) || !symbols_named(image, function).empty();
    };
    std::vector<IndirectCallList> lists;
    std::copy_if(indirect_calls.begin(), indirect_calls.end(), std::back_inserter(lists),
                 [&](const IndirectCallList& list) { return applies(list.caller); });
    IndirectCallTargets targets =
        resolve_indirect_calls(image, loaded->graph, lists, entered_from_outside);
    result.problems.insert(targets.problems.begin(), targets.problems.end());

    StackDepths depths(loaded->graph, {std::move(targets.by_caller), library_stack_bounds()});
    if (!vectors.reset.empty()) {
        result.worst = worst_case_stack(depths, loaded->graph, vectors.reset, vectors.handlers);
        const auto worst_problems = result.worst.problems();
        result.problems.insert(worst_problems.begin(), worst_problems.end());
    }
    for (const auto& [operation, names] : operation_names) {
        StackDepth& deepest = result.operations[operation];
        for (const std::string& name : names) {
            StackDepth depth = depth_of_function(depths, loaded->graph, name);
            deepest.problems.insert(depth.problems.begin(), depth.problems.end());
            if (deepest.path.empty() || depth.bytes > deepest.bytes) {
                deepest.bytes = depth.bytes;
                deepest.path = std::move(depth.path);
            }
        }
        result.problems.insert(deepest.problems.begin(), deepest.problems.end());
        if (result.deepest_operation.empty() ||
            deepest.bytes > result.operations[result.deepest_operation].bytes) {
            result.deepest_operation = operation;
        }
    }
    return result;
}

std::optional<std::uint32_t> StaticStack::bound_of_calls(
    const std::vector<std::string>& called) const {
    if (!worst.thread.bounded() || !worst.handler.bounded() || worst.thread.path.empty()) {
        return std::nullopt;
    }
    std::uint32_t deepest = 0;
    for (const std::string& name : called) {
        const auto operation = operations.find(name);
        if (operation == operations.end() || !operation->second.bounded()) {
            return std::nullopt;
        }
        deepest = std::max(deepest, operation->second.bytes);
    }
    return worst.thread.path.front().frame + deepest + worst.exception_frame + worst.handler.bytes;
}

}  // namespace opterm_budget
