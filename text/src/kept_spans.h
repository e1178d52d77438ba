// The result of a scan: the spans of the text that it keeps, handed to a
// callable as the scan goes.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace quintara::hangul {

// Offsets in the text's code units.
struct TextSpan {
    std::size_t begin;
    std::size_t end;
};

// Told to a KeepSpan target before a long run of spans: at most `most`
// spans follow before the next such count or the end, so that a target that
// gathers them can make room once rather than by doubling.
struct SpanCount {
    std::size_t most;
};

class KeepSpan;

// What KeepSpan refers to: anything called with a TextSpan but KeepSpan
// itself, which is copied as it is.
template <typename F>
concept SpanCallable =
    std::is_invocable_v<F&, TextSpan> && !std::is_same_v<std::remove_cvref_t<F>, KeepSpan>;

// A callable that takes the spans the filter keeps, in order, seen through
// a reference: a caller's lambda is handed on without being copied or
// allocated. A target that can also be called with a SpanCount is told how
// many spans follow before a long run of them.
class KeepSpan {
public:
    template <SpanCallable F>
    KeepSpan(F&& keep)
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(keep))))
        , call_([](void* object, TextSpan span) {
            (*static_cast<std::remove_reference_t<F>*>(object))(span);
        })
    {
        if constexpr (std::is_invocable_v<F&, SpanCount>)
            count_ = [](void* object, SpanCount count) {
                (*static_cast<std::remove_reference_t<F>*>(object))(count);
            };
    }

    void operator()(TextSpan span) const { call_(object_, span); }
    void operator()(SpanCount count) const
    {
        if (count_)
            count_(object_, count);
    }

private:
    void* object_;
    void (*call_)(void*, TextSpan);
    void (*count_)(void*, SpanCount) = nullptr;
};

} // namespace quintara::hangul
