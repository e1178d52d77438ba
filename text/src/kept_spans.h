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

class KeepSpan;

// What KeepSpan refers to: anything called with a TextSpan but KeepSpan
// itself, which is copied as it is.
template <typename F>
concept SpanCallable =
    std::is_invocable_v<F&, TextSpan> && !std::is_same_v<std::remove_cvref_t<F>, KeepSpan>;

// A callable that takes the spans the filter keeps, in order, seen through
// a reference: a caller's lambda is handed on without being copied or
// allocated.
class KeepSpan {
public:
    template <SpanCallable F>
    KeepSpan(F&& keep)
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(keep))))
        , call_([](void* object, TextSpan span) {
            (*static_cast<std::remove_reference_t<F>*>(object))(span);
        })
    {
    }

    void operator()(TextSpan span) const { call_(object_, span); }

private:
    void* object_;
    void (*call_)(void*, TextSpan);
};

} // namespace quintara::hangul
