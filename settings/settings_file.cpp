// The settings file operations over ordered JSON objects.
#include "settings/settings_file.h"

#include "platform/printable_path.h"
#include "settings/json_file.h"
#include "settings/json_text.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace quintara {

namespace {

// Loads settings by laying a file's members over built-in defaults, saves a whole settings object,
// and changes one nested entry. The two path_of overloads supply the path for error messages, so
// one template serves both a plain path and a file in an open directory. A load starts from the
// defaults, checks the shape of what it read and then moves the members in. Setting one entry
// leaves the defaults out: it edits what the file itself holds and writes that back.
QString path_of(const QString& path)
{
    return path;
}

QString path_of(const FileInDirectory& file)
{
    return file.path();
}

// Must run before get_ref or operator[] touches the value: operator[] would silently turn a
// top-level null into an object, and other kinds would raise the library's type error, which lacks
// the path.
void require_top_level_object(const Json& value, const QString& path)
{
    if (!value.is_object())
        throw SettingsError(printable_path_utf8(path) + ": the top-level value is " +
                            describe_json_value(value) + ", not an object");
}

// Lays the members of `contents` over the defaults in `settings`: a default
// key takes the file's value in its place, any other key is appended. Only
// the defaults are searched for a key, since the file names each key once:
// searching every member before it, as the object's own lookup does, would
// take time in the square of the file's members.
void lay_over_defaults(Settings& settings, Json&& contents)
{
    auto& members = settings.get_ref<Json::object_t&>();
    const std::size_t default_count = members.size();
    for (auto& [key, value] : contents.get_ref<Json::object_t&>()) {
        // Formed anew in each pass, since an append may reallocate the vector and invalidate its
        // iterators. The count stays at 7, so appended members are not searched.
        const auto defaults_end = members.begin() + std::ptrdiff_t(default_count);
        const auto found = std::find_if(members.begin(), defaults_end,
                                        [&key](const auto& member) { return member.first == key; });
        // The whole value is replaced: a file whose window_positions holds just main_window drops
        // the other eight default positions.
        if (found != defaults_end)
            found->second = std::move(value);
        else
            members.emplace_back(key, std::move(value)); // the vector's append, without a search
    }
}

template <class File> Settings load_settings_from(const File& file)
{
    Settings settings = get_default_settings();
    if (!json_file_exists(file))
        return settings;
    Json contents = read_json_file(file);
    require_top_level_object(contents, path_of(file));
    lay_over_defaults(settings, std::move(contents));
    return settings;
}

template <class File> void save_settings_to(const File& file, const Settings& settings)
{
    // An array or a string is valid JSON too, but a file holding one would fail at the next load.
    if (!settings.is_object())
        throw SettingsError("cannot write " + printable_path_utf8(path_of(file)) +
                            ": the settings are " + describe_json_value(settings) +
                            ", not an object");
    write_json_file(file, settings);
}

} // namespace

Settings get_default_settings()
{
    Json window_positions = Json::object();
    // Two numbers in braces become the array [300, 200], the [x, y] form that window_position_from
    // reads.
    window_positions["main_window"] = {300, 200};
    window_positions["help_dialog"] = {350, 250};
    window_positions["setting_dialog"] = {400, 250};
    window_positions["personinfo_edit_dialog"] = {320, 220};
    window_positions["add_or_edit_word_dialog"] = {340, 260};
    window_positions["custom_about_dialog"] = {360, 280};
    window_positions["priority_words_dialog"] = {280, 230};
    window_positions["srt_edit_dialog"] = {400, 260};
    window_positions["input_dialog"] = {360, 290};

    Settings settings = Settings::object();
    settings["same_person_threshold"] = "middle";
    settings["len_factor_level"] = "middle";
    settings["segment_length_level"] = "middle";
    settings["use_priority_words"] = false;
    settings["split_long_sentences"] = false;
    settings["use_single_language"] = true;
    settings["window_positions"] = std::move(window_positions);
    return settings;
}

Settings load_settings(const QString& file_path)
{
    return load_settings_from(file_path);
}

Settings load_settings(const FileInDirectory& file)
{
    return load_settings_from(file);
}

void save_settings(const QString& file_path, const Settings& settings)
{
    save_settings_to(file_path, settings);
}

void save_settings(const FileInDirectory& file, const Settings& settings)
{
    save_settings_to(file, settings);
}

void save_setting_item(const QString& file_path, const std::vector<std::string>& key_path,
                       const Json& value)
{
    Json root = json_file_exists(file_path) ? read_json_file(file_path) : Json::object();
    require_top_level_object(root, file_path);
    // The loop below forms key + 1 before its first test, so the path needs at least one key.
    if (key_path.empty())
        throw SettingsError("cannot set an entry of " + printable_path_utf8(file_path) +
                            ": the key path is empty");

    Json* current = &root;
    // Stops one key short, leaving current at the entry's parent: window_positions, main_window
    // takes one pass, a single key none.
    for (auto key = key_path.begin(); key + 1 != key_path.end(); ++key) {
        // operator[] appends null for an absent key, so the test below covers missing and
        // non-object members alike.
        Json& member = (*current)[*key];
        if (!member.is_object())
            member = Json::object();
        current = &member;
    }
    (*current)[key_path.back()] = value;
    write_json_file(file_path, root);
}

} // namespace quintara
