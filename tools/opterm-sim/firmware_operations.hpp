// The firmware operations that `opterm-sim call` can run by name: every operation whose arguments
// are all plain unsigned numbers. Each entry knows its arity, the largest value each parameter
// takes and whether it gives a result, and calls the firmware function through one uniform
// signature.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace cli {

inline constexpr std::size_t kMaxOperationArity = 5;

using OperationArguments = std::array<std::uint32_t, kMaxOperationArity>;

enum class ResultKind : std::uint8_t { None, Number };

struct FirmwareOperation {
    std::string_view name;
    std::size_t arity;
    ResultKind result;
    std::array<std::uint32_t, kMaxOperationArity> limits;  // largest value of each parameter
    std::uint32_t result_mask;  // the bits of a word that hold the result (0: no result)
    std::uint32_t (*call)(const OperationArguments& arguments);  // 0 when there is no result
};

namespace operation_adapter {

template <typename Function>
struct Signature;

template <typename Result, typename... Parameters>
struct Signature<Result (*)(Parameters...)> {
    using ResultType = Result;
    using ParameterTypes = std::tuple<Parameters...>;
    static constexpr std::size_t kArity = sizeof...(Parameters);
};

template <typename T>
constexpr bool kFitsInArgument =
    std::numeric_limits<T>::is_integer && !std::numeric_limits<T>::is_signed &&
    !std::is_same_v<T, bool> && std::numeric_limits<T>::digits <= 32;

template <auto Function, std::size_t... Index>
std::uint32_t call_with(const OperationArguments& arguments, std::index_sequence<Index...>) {
    using S = Signature<decltype(Function)>;
    if constexpr (std::is_void_v<typename S::ResultType>) {
        Function(static_cast<std::tuple_element_t<Index, typename S::ParameterTypes>>(
            arguments[Index])...);
        return 0;
    } else {
        return static_cast<std::uint32_t>(
            Function(static_cast<std::tuple_element_t<Index, typename S::ParameterTypes>>(
                arguments[Index])...));
    }
}

template <auto Function>
std::uint32_t call(const OperationArguments& arguments) {
    return call_with<Function>(arguments,
                               std::make_index_sequence<Signature<decltype(Function)>::kArity>{});
}

template <typename Parameters, std::size_t... Index>
constexpr std::array<std::uint32_t, kMaxOperationArity> limits_of(std::index_sequence<Index...>) {
    std::array<std::uint32_t, kMaxOperationArity> limits{};
    ((limits[Index] = std::numeric_limits<std::tuple_element_t<Index, Parameters>>::max()), ...);
    return limits;
}

template <typename Result>
constexpr std::uint32_t result_mask() {
    if constexpr (std::is_void_v<Result>) {
        return 0;
    } else {
        return std::numeric_limits<Result>::max();
    }
}

template <typename Parameters, std::size_t... Index>
constexpr bool all_fit(std::index_sequence<Index...>) {
    return (kFitsInArgument<std::tuple_element_t<Index, Parameters>> && ...);
}

}  // namespace operation_adapter

// The table entry for `Function`, named `name`.
template <auto Function>
constexpr FirmwareOperation operation(std::string_view name) {
    using S = operation_adapter::Signature<decltype(Function)>;
    using Result = typename S::ResultType;
    constexpr auto indices = std::make_index_sequence<S::kArity>{};
    static_assert(S::kArity <= kMaxOperationArity, "too many parameters for the call table");
    static_assert(operation_adapter::all_fit<typename S::ParameterTypes>(indices),
                  "every parameter must be an unsigned number of at most 32 bits");
    static_assert(std::is_void_v<Result> || operation_adapter::kFitsInArgument<Result>,
                  "the result must be nothing or an unsigned number of at most 32 bits");
    return {name,
            S::kArity,
            std::is_void_v<Result> ? ResultKind::None : ResultKind::Number,
            operation_adapter::limits_of<typename S::ParameterTypes>(indices),
            operation_adapter::result_mask<Result>(),
            operation_adapter::call<Function>};
}

// All callable operations.
std::span<const FirmwareOperation> firmware_operations();

// The operation called `name`, or nullptr.
const FirmwareOperation* find_firmware_operation(std::string_view name);

}  // namespace cli
