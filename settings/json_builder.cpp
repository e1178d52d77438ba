// Building Json values from the parser's events.
//
// The library's builder finds the member that a key names by searching an
// object's members one by one (ordered_json keeps them in a vector, in text
// order), so an object of n members takes time in n squared to read, far
// too long for the hundreds of thousands of members that fit within the
// size limit of a settings file. Here each open object has a hash table of
// its members' places beside it, dropped when the object closes, so that
// each key is found or appended in constant time on average.
#include "settings/json_builder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quintara {

namespace {

// The places of an open object's members by key: open addressing over their
// positions in the object's vector of members.
class MemberPlaces {
public:
    explicit MemberPlaces(Json::object_t* members = nullptr)
        : members_(members)
    {
    }

    // The value of the member named `key`: the existing member's, so that a
    // key given twice keeps the place of the first, else a new member's,
    // appended after the others.
    Json& member(std::string&& key)
    {
        // At most half full, so that a search ends soon at an empty slot.
        if (2 * (members_->size() + 1) > slots_.size())
            grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = std::hash<std::string>{}(key)&mask;; slot = (slot + 1) & mask) {
            if (slots_[slot] == EMPTY) {
                slots_[slot] = std::uint32_t(members_->size());
                // The vector's own append: the map's would search again.
                members_->emplace_back(std::move(key), Json());
                return members_->back().second;
            }
            auto& existing = at(slots_[slot]);
            if (existing.first == key)
                return existing.second;
        }
    }

private:
    static constexpr std::uint32_t EMPTY = UINT32_MAX;

    // The member at `place` (the map's operator[] takes a key).
    Json::object_t::value_type& at(std::uint32_t place) const
    {
        return members_->begin()[std::ptrdiff_t(place)];
    }

    void grow()
    {
        std::size_t size = slots_.empty() ? 16 : 2 * slots_.size();
        while (size < 2 * (members_->size() + 1))
            size *= 2;
        slots_.assign(size, EMPTY);
        const std::size_t mask = size - 1;
        for (std::uint32_t place = 0; place < members_->size(); ++place) {
            std::size_t slot = std::hash<std::string>{}(at(place).first) & mask;
            while (slots_[slot] != EMPTY)
                slot = (slot + 1) & mask;
            slots_[slot] = place;
        }
    }

    Json::object_t* members_;
    std::vector<std::uint32_t> slots_;
};

// The parser's events in, the value out, as the library's builder makes it.
class ValueBuilder {
public:
    explicit ValueBuilder(Json& root)
        : root_(root)
    {
    }

    bool null() { return add(Json(nullptr)) != nullptr; }
    bool boolean(bool value) { return add(Json(value)) != nullptr; }
    bool number_integer(Json::number_integer_t value) { return add(Json(value)) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)) != nullptr; }
    bool number_float(Json::number_float_t value, const std::string&)
    {
        return add(Json(value)) != nullptr;
    }
    bool string(std::string& value) { return add(Json(std::move(value))) != nullptr; }
    bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))) != nullptr; }

    bool start_object(std::size_t)
    {
        Json* object = add(Json::object());
        open_.push_back(
            {.value = object, .members = MemberPlaces(&object->get_ref<Json::object_t&>())});
        return true;
    }
    bool key(std::string& name)
    {
        next_member_ = &open_.back().members.member(std::move(name));
        return true;
    }
    bool end_object()
    {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        open_.push_back({.value = add(Json::array()), .members = MemberPlaces()});
        return true;
    }
    bool end_array()
    {
        open_.pop_back();
        return true;
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    struct OpenContainer {
        Json* value;
        MemberPlaces members; // of an object; none for an array
    };

    // Puts `value` where the text has it: the whole value, the next element
    // of the open array or the value of the member whose key came last.
    Json* add(Json&& value)
    {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& container = *open_.back().value;
        if (container.is_array()) {
            auto& elements = container.get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *next_member_ = std::move(value);
        return next_member_;
    }

    Json& root_;
    // While a container is open its parent does not grow, so these stay valid.
    std::vector<OpenContainer> open_;
    Json* next_member_ = nullptr;
};

// Events that build nothing: whether the text parses is all that is asked.
struct IgnoredEvents {
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(std::string&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }
};

} // namespace

Json build_json(std::string_view text)
{
    Json value;
    ValueBuilder builder(value);
    Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json,
                    /*strict=*/true);
    return value;
}

bool begins_with_json_value(std::string_view text)
{
    IgnoredEvents events;
    return Json::sax_parse(text.begin(), text.end(), &events, Json::input_format_t::json,
                           /*strict=*/false);
}

} // namespace quintara
