// Tests of the settings file operations on real files: the defaults in their
// exact bytes, loading over the defaults, byte-identical re-saves, input that
// must fail without touching the file, the size limit when reading and when
// writing, symbolic links, the permissions a save keeps, the leftovers of
// interrupted saves (and the neighbours that are not), and setting one
// nested entry.
#include "data_directory_fixture.h"
#include "file_helpers.h"
#include "json_helpers.h"
#include "scoped_environment.h"
#include "settings/json_file.h"
#include "settings/settings_file.h"
#include "settings/settings_location.h"
#include "settings_errors.h"
#include "settings_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

using namespace quintara;

namespace {

// Test tables carry key paths as QStringList, while save_setting_item is given std::string keys;
// toStdString() encodes each key as UTF-8. Order is kept, and an empty list gives an empty vector,
// which the "empty key path" rows rely on.
std::vector<std::string> keys_of(const QStringList& list)
{
    std::vector<std::string> keys;
    for (const QString& key : list)
        keys.push_back(key.toStdString());
    return keys;
}

// The defaults with the members of `changes` set in their places or appended,
// written compactly, for expected results.
QByteArray defaults_with(const QByteArray& changes)
{
    // Starts from the defaults, so that assigning to a key they already have keeps that key's
    // place, and a new key goes to the end in the order of `changes`. With {"zeta": 1,
    // "use_priority_words": true}, use_priority_words stays among the defaults and zeta comes
    // last.
    Settings settings = get_default_settings();
    const Json changed = parsed(changes);
    // The replacement goes one level deep: an object given for window_positions takes the place of
    // the default object and is not merged into it. Loading is held to the same rule.
    for (const auto& [key, value] : changed.items())
        settings[key] = value;
    return formatted(settings);
}

// An object whose member "a" holds `levels` nested arrays, after a string
// that holds brackets and an escaped quotation mark.
QByteArray nested_arrays(int levels)
{
    // The top-level object is level 1, so the whole text is levels + 1 deep: 999 arrays reach the
    // limit of 1000 and 1000 arrays pass it. The brackets inside the string must not count as
    // nesting, and the escaped quotation mark must not be taken for the string's end.
    return "{\"s\": \"[{\\\"[\", \"a\": " + QByteArray(levels, '[') + QByteArray(levels, ']') + "}";
}

} // namespace

// Runs the settings file operations against real files in a temporary directory. Qt Test calls
// init() before every test function and again for every row of its data table, and each function
// named with _data fills the table for the function of the same name without it. The tests share
// only root_, dir_ and path_, so a test must not count on files that another one or an earlier row
// wrote. Many end by listing dir_, which would show a temporary file left behind by a save.
class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void defaults_file_byte_for_byte();
    void no_file_gives_defaults_and_creates_none_data();
    void no_file_gives_defaults_and_creates_none();
    void load_lays_file_over_defaults_data();
    void load_lays_file_over_defaults();
    void resave_is_byte_identical_data();
    void resave_is_byte_identical();
    void save_keeps_object_order_and_load_puts_defaults_first();
    void bad_file_fails_and_stays_untouched_data();
    void bad_file_fails_and_stays_untouched();
    void directory_at_settings_path_fails();
    void size_limit_data();
    void size_limit();
    void symbolic_link_to_a_file_is_read_and_written_through();
    void chain_of_symbolic_links_data();
    void chain_of_symbolic_links();
    void save_removes_only_its_own_leftovers_data();
    void save_removes_only_its_own_leftovers();
    void save_keeps_the_old_files_permissions_data();
    void save_keeps_the_old_files_permissions();
    void save_refuses_a_text_it_would_not_read_data();
    void save_refuses_a_text_it_would_not_read();
    void save_rejects_what_it_cannot_write_data();
    void save_rejects_what_it_cannot_write();

    void save_setting_item_sets_entry_data();
    void save_setting_item_sets_entry();
    void save_setting_item_changes_only_two_coordinate_lines();
    void save_setting_item_on_settings_file_then_load();
    void save_setting_item_uses_relative_path_as_given();
    void save_setting_item_fails_before_writing_data();
    void save_setting_item_fails_before_writing();

    void argument_free_forms_use_the_users_settings_file();

private:
    // Owns the temporary directory, which QTemporaryDir deletes with its contents when it is
    // destroyed. Link targets and other side directories are put under it but outside dir_, so
    // that listings of dir_ show just the settings file and its neighbours.
    std::unique_ptr<QTemporaryDir> root_;
    QString dir_;  // the application-data directory of each test
    QString path_; // setting.json in it
};

void TestSettingsFile::init()
{
    // A failed QVERIFY in init() makes Qt Test skip the test function that follows, so no test
    // runs with unset paths.
    QVERIFY(make_data_directory(root_, dir_, path_));
}

void TestSettingsFile::defaults_file_byte_for_byte()
{
    save_settings(path_, get_default_settings());
    const QByteArray bytes = read_bytes(path_);
    // The fixture settles every byte. The checks after it pin the fixture too, so that changing
    // the defaults and the fixture together still fails until the numbers here are changed.
    QCOMPARE(bytes, fixture("defaults.json"));
    QCOMPARE(bytes.size(), 720);
    // Lines are counted as line feeds plus one because the text has none at its end: 45 line feeds
    // separate 46 lines, and the last byte is the closing brace.
    QCOMPARE(bytes.count('\n') + 1, 46);
    QCOMPARE(bytes.back(), '}');
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
}

void TestSettingsFile::no_file_gives_defaults_and_creates_none_data()
{
    // The text in this column selects what the test does to the fresh directory before it loads; a
    // row whose text matches neither branch there leaves the directory as init() made it.
    QTest::addColumn<QString>("setup");
    QTest::newRow("directory without the file") << "";
    QTest::newRow("application-data directory missing") << "remove directory";
    QTest::newRow("dangling symbolic link") << "dangling link";
}

void TestSettingsFile::no_file_gives_defaults_and_creates_none()
{
    QFETCH(QString, setup);
    if (setup == u"remove directory")
        QVERIFY(QDir(dir_).removeRecursively());
    if (setup == u"dangling link")
        QVERIFY(QFile::link(dir_ + QStringLiteral("/nowhere.json"), path_));
    // Taken after the setup, so that the dangling link belongs to the expected state and loading
    // may neither remove it nor create the file it points to.
    const QStringList before = entries_of(dir_);

    const Settings settings = load_settings(path_);
    QCOMPARE(formatted(settings), fixture("defaults.json"));
    // Holds for all rows: the directory must still be missing where it was removed, and still be
    // there in the others. Loading must not create it.
    QCOMPARE(QFileInfo::exists(dir_), setup != u"remove directory");
    QCOMPARE(entries_of(dir_), before);
}

void TestSettingsFile::load_lays_file_over_defaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("use_single_language alone")
        << QByteArray(R"({"use_single_language": false})")
        << defaults_with(R"({"use_single_language": false})");
    // The file's object stands alone afterwards: positions that the defaults hold for other
    // windows are gone, since members are laid over the defaults at the top level only.
    QTest::newRow("window_positions with main_window alone replaces the whole object")
        << QByteArray(R"({"window_positions": {"main_window": [10, 20]}})")
        << defaults_with(R"({"window_positions": {"main_window": [10, 20]}})");
    QTest::newRow("unknown keys after the defaults, in file order")
        << QByteArray(R"({"zeta": 1, "use_priority_words": true, "alpha": {"b": [2]}})")
        << defaults_with(R"({"use_priority_words": true, "zeta": 1, "alpha": {"b": [2]}})");
    // The file gives window_positions, len_factor_level, same_person_threshold. The loaded order
    // is that of the defaults, whatever order defaults_with() is given the changes in.
    QTest::newRow("default keys in another order go back to default order")
        << QByteArray(R"({"window_positions": {}, "len_factor_level": "low",)"
                      R"( "same_person_threshold": "high"})")
        << defaults_with(R"({"same_person_threshold": "high", "len_factor_level": "low",)"
                         R"( "window_positions": {}})");
    // x goes from 1 to {"y": 1} to 2 and len_factor_level from "a" to "b". Each ends with its last
    // value, even where the type changes on the way.
    QTest::newRow("duplicate keys: last value in the first key's place")
        << QByteArray(R"({"x": 1, "len_factor_level": "a", "x": {"y": 1}, "len_factor_level": "b",)"
                      R"( "x": 2})")
        << defaults_with(R"({"len_factor_level": "b", "x": 2})");
    QTest::newRow("duplicate keys in a nested object")
        << QByteArray(R"({"window_positions": {"a": [1, 2], "b": [3, 4], "a": [5, 6]}})")
        << defaults_with(R"({"window_positions": {"a": [5, 6], "b": [3, 4]}})");
    // A number in place of an object and a string in place of a boolean load as they stand, so
    // code that uses the settings cannot count on the type of a value.
    QTest::newRow("values are not type-checked")
        << QByteArray(R"({"window_positions": 5, "use_single_language": "yes"})")
        << defaults_with(R"({"use_single_language": "yes", "window_positions": 5})");
    QTest::newRow("negative coordinates, non-ASCII and control characters")
        << QByteArray("{\"window_positions\": {\"main_window\": [-800, -40]},"
                      " \"title\": \"\xed\x95\x9c\xea\xb8\x80\\n\\u0001\\t\xc3\xa9\"}")
        << defaults_with("{\"window_positions\": {\"main_window\": [-800, -40]},"
                         " \"title\": \"\xed\x95\x9c\xea\xb8\x80\\n\\u0001\\t\xc3\xa9\"}");
    QTest::newRow("empty object and array")
        << QByteArray(R"({"empty_object": {}, "empty_array": []})")
        << defaults_with(R"({"empty_object": {}, "empty_array": []})");
    QTest::newRow("any layout, CR LF and trailing white space")
        << QByteArray("\r\n\t {\"use_priority_words\"\r\n:\ttrue }\r\n\n  ")
        << defaults_with(R"({"use_priority_words": true})");
    QTest::newRow("empty file object") << QByteArray("{}") << fixture("defaults.json");
    // 999 arrays inside the top-level object make exactly 1000 levels. The row of 1000 arrays
    // among the bad files is the other side of this boundary.
    QTest::newRow("nesting at the limit of 1000 levels")
        << nested_arrays(999) << defaults_with(nested_arrays(999));
}

void TestSettingsFile::load_lays_file_over_defaults()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    write_bytes(path_, file);
    QCOMPARE(formatted(load_settings(path_)), expected);
    // Loading must leave the file as the user wrote it, even where the layout or the order of keys
    // differs from what a save would write.
    QCOMPARE(read_bytes(path_), file);
}

void TestSettingsFile::resave_is_byte_identical_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("defaults") << fixture("defaults.json");
    // A load followed by a save moves default keys to the front and adds those that are missing.
    // The fixture can come back unchanged only because it holds all the default keys in their own
    // order, with its extra keys after them; keep to that when editing it.
    QTest::newRow("every kind of value, extra keys, negative coordinates")
        << fixture("file_form.json");
}

void TestSettingsFile::resave_is_byte_identical()
{
    QFETCH(QByteArray, file);
    write_bytes(path_, file);
    save_settings(path_, load_settings(path_));
    QCOMPARE(read_bytes(path_), file);
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
}

// Saving and loading treat order differently: a save writes the members as the object holds them,
// while a load puts the default keys first. Here "extra" is written first and comes back last.
void TestSettingsFile::save_keeps_object_order_and_load_puts_defaults_first()
{
    const Json settings = parsed(R"({"extra": [], "use_single_language": false,)"
                                 R"( "window_positions": {"b": [1, -2], "a": [3, 4]}})");
    save_settings(path_, settings);
    QCOMPARE(read_bytes(path_), formatted(settings));
    // Looks at the literal bytes as well, because the comparison above formats its expected text
    // with a helper and would not notice if parsing or formatting moved the members.
    QVERIFY(read_bytes(path_).startsWith("{\n  \"extra\": [],\n  \"use_single_language\": false,"));

    QCOMPARE(formatted(load_settings(path_)),
             defaults_with(R"({"use_single_language": false,)"
                           R"( "window_positions": {"b": [1, -2], "a": [3, 4]}, "extra": []})"));
}

// Every row must fail both when loading and when setting an entry. Lines and columns count from 1,
// and columns count bytes: in {"a": "x, seven bytes come before the x, so the x is column 8 and a
// bad byte after it column 9.
void TestSettingsFile::bad_file_fails_and_stays_untouched_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("message_parts");

    const auto row = [](const char* name, const QByteArray& file, QStringList parts) {
        QTest::newRow(name) << file << parts;
    };
    row("byte-order mark", "\xef\xbb\xbf{}", {"line 1, column 1", "byte-order mark"});
    row("byte-order mark before the defaults", "\xef\xbb\xbf" + fixture("defaults.json"),
        {"byte-order mark"});
    row("invalid UTF-8: stray byte in a string", "{\"a\": \"x\xff\"}",
        {"line 1, column 9", "not valid UTF-8"});
    row("invalid UTF-8: overlong encoding", "{\"a\": \"\xc0\xaf\"}",
        {"line 1, column 8", "not valid UTF-8"});
    row("invalid UTF-8: encoded surrogate", "{\"a\": \"\xed\xa0\x80\"}",
        {"line 1, column 8", "not valid UTF-8"});
    row("invalid UTF-8: beyond U+10FFFF", "{\"a\": \"\xf4\x90\x80\x80\"}",
        {"line 1, column 8", "not valid UTF-8"});
    row("invalid UTF-8: sequence cut short", "{\"a\": \"\xe2\x82\"}",
        {"line 1, column 8", "not valid UTF-8"});
    row("invalid UTF-8: in a key on line 3", "{\n  \"ok\": 1,\n  \"\xfe\": 2\n}",
        {"line 3, column 4", "not valid UTF-8"});
    row("invalid UTF-8: outside any string", "{\xff}", {"line 1, column 2", "not valid UTF-8"});
    // The comma at column 2 comes before the bad byte at column 4. The first fault in the text is
    // the one reported, so a check of the whole text for UTF-8 ahead of parsing must not win over
    // an earlier syntax error.
    row("invalid UTF-8 after a syntax error: the syntax error counts", "{,\"\xff\"}",
        {"line 1, column 2", "unexpected character ','"});
    // The length is given because a QByteArray made from a plain C string would end at the NUL.
    // The object takes 30 bytes, the NUL is byte 31, and the {} after it brings the total to 33.
    // Such lengths have to be adjusted whenever the text changes.
    row("NUL byte after the value", QByteArray("{\"use_single_language\": false}\0{}", 33),
        {"line 1, column 31", "NUL byte"});
    row("NUL byte in a string", QByteArray("{\"a\": \"x\0y\"}", 12),
        {"line 1, column 9", "NUL byte"});
    row("NUL byte between members", QByteArray("{\"a\": 1,\n\0\"b\": 2}", 17),
        {"line 2, column 1", "NUL byte"});
    row("NUL byte after a syntax error: the syntax error counts", QByteArray("{]\0", 3),
        {"line 1, column 2", "unexpected character ']'"});
    // The place is the closing quotation mark, where the low half of the pair would have to begin:
    // seven bytes before the escape and six of the escape itself put it at column 14.
    row("unpaired surrogate escape", R"({"a": "\ud800"})",
        {"line 1, column 14", "unpaired UTF-16 surrogate \\ud800"});
    row("lone low surrogate escape", R"({"a": "\udc00"})", {"unpaired UTF-16 surrogate"});
    row("invalid escape", R"({"a": "\x"})", {"line 1, column 9", "invalid escape \\x"});
    row("malformed \\u escape", R"({"a": "\u12g4"})", {"line 1, column 12", "\\u escape"});
    row("raw control character in a string", "{\"a\": \"\x01\"}",
        {"line 1, column 8", "control character U+0001"});
    row("raw tab in a string", "{\"a\": \"x\ty\"}",
        {"line 1, column 9", "control character U+0009"});
    row("raw control character outside a string", "{\x1b}", {"line 1, column 2", "U+001B"});
    row("empty file", "", {"line 1, column 1", "ends before the JSON value is complete"});
    row("white space only", " \n ", {"line 2, column 2", "ends before"});
    // The text is 11 bytes long. A text that ends too soon is reported one column past its last
    // byte, here column 12.
    row("unterminated string", R"({"a": "text)", {"line 1, column 12", "ends before"});
    row("trailing garbage", "{}\nx", {"line 2, column 1", "only white space may follow"});
    row("second value", "{} {}", {"line 1, column 4", "only white space may follow"});
    row("trailing comma", R"({"a": 1,})", {"line 1, column 9", "unexpected character '}'"});
    row("missing colon", R"({"a" 1})", {"line 1, column 6", "unexpected character '1'"});
    row("comment", "{/* note */}", {"line 1, column 2", "unexpected character '/'"});
    row("unknown character beyond ASCII", "{\"a\": \xc3\xa9}", {"unexpected character '\xc3\xa9'"});
    row("truncated file", fixture("defaults.json").chopped(1),
        {"line 46, column 1", "ends before"});
    row("misspelt literal on a later line", "{\n  \"a\": tru\n}",
        {"line 2, column 11", "'tru' is not a JSON literal"});
    row("malformed number", R"({"a": -})", {"line 1, column 8", "malformed number '-'"});
    // The place is the last character of the number, not its first: 1e400 fills columns 7 to 11.
    row("number too large for a double", R"({"a": 1e400})",
        {"line 1, column 11", "the number 1e400 is out of range"});
    // The opening bracket of level 1001; level 1 is the top-level object.
    const QString too_deep_at =
        QStringLiteral("line 1, column %1").arg(nested_arrays(0).size() - 1 + 1000);
    // nested_arrays(0) is 21 bytes, of which 20 come before the first array bracket. The
    // thousandth array bracket, which opens level 1001, is therefore at column 20 + 1000 = 1020.
    row("nesting beyond 1000 levels", nested_arrays(1000), {too_deep_at, "1000 levels"});
    // The place is the same as for 1000 arrays: reading ends at the first bracket too deep,
    // however many follow it.
    row("nesting far beyond the limit", nested_arrays(300000), {too_deep_at, "1000 levels"});
    // Index 3 is the fourth byte, inside the key "s". That fault comes long before the bracket
    // that is too deep, so it is the one reported.
    row("NUL byte before the nesting limit", nested_arrays(1000).insert(3, '\0'),
        {"line 1, column 4", "NUL byte"});
    // From here on the text is valid JSON, so the message has no line and column to give. The
    // fault is found after parsing, in the kind of the top-level value.
    row("top-level array", "[1, 2]", {"not an object", "array"});
    row("top-level string", R"("text")", {"not an object", "string"});
    row("top-level null", "null", {"not an object"});
    row("top-level number", "3", {"not an object"});
}

void TestSettingsFile::bad_file_fails_and_stays_untouched()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, message_parts);
    write_bytes(path_, file);

    // The << appends to message_parts itself, so the path is also among the parts looked for in
    // the message of save_setting_item below.
    VERIFY_SETTINGS_ERROR(settings_error_of([&] { load_settings(path_); }), message_parts << path_);
    QCOMPARE(read_bytes(path_), file);

    // Setting an entry reads the old file first and must stop at the same fault. Taking an
    // unreadable file for an empty one would replace the user's text with the single entry.
    const QString item_message = settings_error_of([&] {
        save_setting_item(path_, {"window_positions", "main_window"}, Json{1, 2});
    });
    VERIFY_SETTINGS_ERROR(item_message, message_parts);
    QCOMPARE(read_bytes(path_), file);
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
}

void TestSettingsFile::directory_at_settings_path_fails()
{
    // The directory inside makes the one at the settings path non-empty, and the listing at the
    // end shows that its contents survived all three calls.
    QVERIFY(QDir().mkpath(path_ + QStringLiteral("/inner")));
    const QStringList read_parts{"cannot read", path_, "it is a directory, not a regular file"};
    VERIFY_SETTINGS_ERROR(settings_error_of([&] { load_settings(path_); }), read_parts);
    VERIFY_SETTINGS_ERROR(settings_error_of([&] { save_settings(path_, get_default_settings()); }),
                          QStringList({"cannot write", path_}));
    // The message speaks of reading, not writing, because save_setting_item loads the old file
    // before it writes anything.
    VERIFY_SETTINGS_ERROR(settings_error_of([&] { save_setting_item(path_, {"a"}, 1); }),
                          read_parts);
    QVERIFY(QFileInfo(path_).isDir());
    QCOMPARE(entries_of(path_), QStringList({"inner"}));
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
}

void TestSettingsFile::size_limit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sparse"); // a hole of that size rather than written bytes
    QTest::addColumn<bool>("loads");

    QTest::newRow("exactly the limit loads") << qint64(MAX_JSON_FILE_BYTES) << false << true;
    QTest::newRow("one byte more is refused") << qint64(MAX_JSON_FILE_BYTES + 1) << false << false;
    // The size is 1073741824 bytes. A hole reads back as NUL bytes, so a reader that parsed before
    // looking at the size would report a NUL byte instead of the size.
    QTest::newRow("a sparse GiB is refused unread") << (qint64(1) << 30) << true << false;
}

void TestSettingsFile::size_limit()
{
    QFETCH(qint64, size);
    QFETCH(bool, sparse);
    QFETCH(bool, loads);
    QFile file(path_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (sparse) {
        // Lengthening the empty file sets its size without writing data, so that the row need not
        // write a whole GiB.
        QVERIFY(file.resize(size));
    } else {
        // {"padding": "xxx...x"} padded with spaces to exactly `size` bytes.
        QByteArray text = "{\"padding\": \"" + QByteArray(1000, 'x') + "\"}";
        // The object alone takes 13 + 1000 + 2 = 1015 bytes. Spaces after the value are valid
        // JSON, so only the size of the file can decide whether it loads.
        text += QByteArray(size - text.size(), ' ');
        QCOMPARE(file.write(text), size);
    }
    // The file has to be closed before loading: until then the end of the written text may still
    // be in QFile's buffer, and the size on disk too small.
    file.close();

    const QString message = settings_error_of([&] { load_settings(path_); });
    if (loads) {
        QCOMPARE(message, QString());
    } else {
        VERIFY_SETTINGS_ERROR(message, QStringList({"cannot read", path_, "larger than 16 MiB",
                                                    QString::number(size) + " bytes"}));
        // Setting an entry has to read the file too, so the same limit stops it, and the size
        // check below shows that the large file was not replaced.
        VERIFY_SETTINGS_ERROR(settings_error_of([&] { save_setting_item(path_, {"a"}, 1); }),
                              QStringList({"larger than 16 MiB"}));
    }
    QCOMPARE(QFileInfo(path_).size(), size);
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
}

void TestSettingsFile::symbolic_link_to_a_file_is_read_and_written_through()
{
    const QString target_dir = root_->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(target_dir));
    const QString target = target_dir + QStringLiteral("/mine.json");
    write_bytes(target, R"({"use_single_language": false})");
    QVERIFY(QFile::link(target, path_));
    // The clean-up after the save runs beside the target, and takes only
    // what an interrupted save of the target left.
    write_bytes(target_dir + QStringLiteral("/mine.json.backup"), "copy");
    // This has the form of a leftover for the target's name, mine.json, not for the link's name,
    // setting.json. It is removed only if the clean-up goes by the file really written.
    write_bytes(target_dir + QStringLiteral("/.mine.json.quintara-save-Ab12Cd34"), "{");

    Settings settings = load_settings(path_);
    QCOMPARE(formatted(settings), defaults_with(R"({"use_single_language": false})"));
    settings["extra"] = 1;
    save_settings(path_, settings);

    // The save must replace the file at the end of the link. Renaming a new file onto path_ itself
    // would put a regular file in place of the link and leave the target with its old contents.
    QCOMPARE(QFileInfo(path_).symLinkTarget(), target);
    QCOMPARE(read_bytes(target), formatted(settings));
    QCOMPARE(entries_of(target_dir), QStringList({"mine.json", "mine.json.backup"}));
    QCOMPARE(read_bytes(target_dir + QStringLiteral("/mine.json.backup")), "copy");
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
}

void TestSettingsFile::chain_of_symbolic_links_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<bool>("followed");

    // As many as the system follows in one path, and one more: a chain that
    // reading cannot follow, and so takes for no file, must not be written
    // through with the defaults.
#ifdef __APPLE__
    constexpr int most = 32;
#else
    constexpr int most = 40;
#endif
    QTest::newRow("as many links as the system follows") << most << true;
    QTest::newRow("one link more") << most + 1 << false;
}

void TestSettingsFile::chain_of_symbolic_links()
{
    QFETCH(int, links);
    QFETCH(bool, followed);
    const QString chain_dir = root_->filePath(QStringLiteral("chain"));
    QVERIFY(QDir().mkpath(chain_dir));
    const QByteArray old_file = R"({"use_single_language": false})";
    write_bytes(chain_dir + QStringLiteral("/link0"), old_file);
    for (int i = 1; i <= links; ++i)
        QVERIFY(QFile::link(QStringLiteral("link%1").arg(i - 1),
                            chain_dir + QStringLiteral("/link%1").arg(i)));
    // path_ is itself a link to follow, so it points to link(links - 1), not to the last one made.
    // With 40, path_ and link39 down to link1 are the 40 links on the way to the regular file
    // link0.
    QVERIFY(QFile::link(chain_dir + QStringLiteral("/link%1").arg(links - 1), path_));

    const QString message = settings_error_of([&] {
        // For the chain that is too long, this gives the defaults without an error, and the
        // failure comes from the save. Had the save gone through, the defaults would have replaced
        // the user's file at the end of the chain.
        Settings settings = load_settings(path_);
        settings["extra"] = 1;
        save_settings(path_, settings);
    });
    if (followed) {
        QCOMPARE(message, QString());
        QCOMPARE(read_bytes(chain_dir + QStringLiteral("/link0")),
                 defaults_with(R"({"use_single_language": false, "extra": 1})"));
    } else {
        VERIFY_SETTINGS_ERROR(
            message, QStringList({"cannot write", path_, QString::fromUtf8(strerror(ELOOP))}));
        QCOMPARE(read_bytes(chain_dir + QStringLiteral("/link0")), old_file);
    }
    QVERIFY(QFileInfo(path_).isSymLink());
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
    // The directory holds link0 to link(links), hence one more entry than `links`. A temporary
    // file left beside the target would raise the count.
    QCOMPARE(entries_of(chain_dir).size(), links + 1);
}

// A leftover is known by its whole name: a dot, the written file's name, ".quintara-save-" and
// exactly eight ASCII letters or digits. It must also be a regular file directly in the directory
// of the written file. Each near miss breaks one of these conditions and has to stay, because it
// may belong to the user.
void TestSettingsFile::save_removes_only_its_own_leftovers_data()
{
    QTest::addColumn<QString>("operation"); // save_settings or save_setting_item
    QTest::addColumn<QString>("name");      // "@" stands for the written file's name
    QTest::addColumn<QString>("kind");      // file, directory, link or subdirectory file
    QTest::addColumn<bool>("removed");

    // Runs the same rows for each operation, as both write a file and clean up after it.
    const auto rows = [](const char* operation) {
        const auto row = [operation](const char* name, const char* kind, bool removed) {
            QTest::newRow(qPrintable(QStringLiteral("%1: %2 %3").arg(operation, kind, name)))
                << QString::fromLatin1(operation) << QString::fromUtf8(name)
                << QString::fromLatin1(kind) << removed;
        };
        // What a user may name a copy, and other programs' temporary names:
        // six letters after the name, as an older writer of this file
        // named its own temporary files too.
        row("@.backup", "file", false);
        row("@.BACKUP", "file", false);
        row("@.before", "file", false);
        row("@.orig", "file", false);
        row("@.qZxWvT", "file", false);
        row("@.AbCdEf", "file", false);
        row("@~", "file", false);
        // What this program's own leftover looks like, and near misses.
        row(".@.quintara-save-Ab12Cd34", "file", true);
        row(".@.quintara-save-zzzzzzzz", "file", true);
        row(".@.quintara-save-Ab12Cd3", "file", false);           // seven characters
        row(".@.quintara-save-Ab12Cd345", "file", false);         // nine characters
        row(".@.quintara-save-Ab12_d34", "file", false);          // punctuation
        row("@.quintara-save-Ab12Cd34", "file", false);           // not hidden
        row(".other.json.quintara-save-Ab12Cd34", "file", false); // another file's
        row(".@.quintara-save-Ab12Cd34", "directory", false);
        row(".@.quintara-save-Ab12Cd34", "link", false); // the link stays, and so does its target
        row(".@.quintara-save-Ab12Cd34", "subdirectory file", false);
    };
    rows("save_settings");
    rows("save_setting_item");
}

void TestSettingsFile::save_removes_only_its_own_leftovers()
{
    QFETCH(QString, operation);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    const bool item = operation == u"save_setting_item";
    // The two operations write files of different names, so that a clean-up looking for
    // setting.json alone would fail the save_setting_item rows.
    const QString file_name = item ? QStringLiteral("config.json") : QStringLiteral("setting.json");
    const QString written = dir_ + u'/' + file_name;
    // Puts the written name in place of the sign: ".@.quintara-save-Ab12Cd34" becomes
    // ".config.json.quintara-save-Ab12Cd34" for save_setting_item.
    name.replace(u'@', file_name);
    const QByteArray neighbour("{\"mine\": true}");
    const QString link_target = root_->filePath(QStringLiteral("target"));
    QString checked = dir_ + u'/' + name;
    if (kind == u"file") {
        write_bytes(checked, neighbour);
    } else if (kind == u"directory") {
        QVERIFY(QDir().mkpath(checked));
    } else if (kind == u"link") {
        write_bytes(link_target, neighbour);
        QVERIFY(QFile::link(link_target, checked));
    } else {
        QVERIFY(QDir().mkpath(dir_ + QStringLiteral("/sub")));
        // `checked` moves along with the file into the subdirectory. The name is that of a true
        // leftover, so the row shows that the clean-up does not descend.
        checked = dir_ + QStringLiteral("/sub/") + name;
        write_bytes(checked, neighbour);
    }

    if (item) {
        save_setting_item(written, {"k"}, 1);
        QCOMPARE(read_bytes(written), QByteArray("{\n  \"k\": 1\n}"));
    } else {
        save_settings(written, get_default_settings());
        QCOMPARE(read_bytes(written), fixture("defaults.json"));
    }
    // exists() follows a link and is false when its target is gone. isSymLink() is asked too, so
    // that a link still in place counts as kept whatever became of its target, which is checked
    // next.
    QCOMPARE(QFileInfo(checked).exists() || QFileInfo(checked).isSymLink(), !removed);
    if (kind == u"link")
        QCOMPARE(read_bytes(link_target), neighbour);
    if (!removed && kind != u"directory")
        QCOMPARE(read_bytes(checked), neighbour);
}

void TestSettingsFile::save_keeps_the_old_files_permissions_data()
{
    QTest::addColumn<int>("old_mode"); // -1: no old file
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("new_mode");

    // A file created anew under umask 022 would get 0644 and open the user's private file to
    // others. The mode has to be carried over from the old file.
    QTest::newRow("0600 stays 0600 whatever the umask") << 0600 << 022 << 0600;
    // The umask applies to a mode given at creation: 0640 without the bits of 077 is 0600. Keeping
    // 0640 takes setting the mode on the file after it is created.
    QTest::newRow("0640 stays 0640") << 0640 << 077 << 0640;
    QTest::newRow("0604 stays 0604") << 0604 << 022 << 0604;
    // Without an old file the usual rule for new files holds: 0666 without the bits of 022 is
    // 0644, and without those of 077 it is 0600.
    QTest::newRow("new file, umask 022") << -1 << 022 << 0644;
    QTest::newRow("new file, umask 077") << -1 << 077 << 0600;
}

void TestSettingsFile::save_keeps_the_old_files_permissions()
{
    QFETCH(int, old_mode);
    QFETCH(int, umask);
    QFETCH(int, new_mode);
    if (old_mode >= 0) {
        write_bytes(path_, fixture("defaults.json"));
        QCOMPARE(::chmod(QFile::encodeName(path_).constData(), mode_t(old_mode)), 0);
    }
    // The umask belongs to the whole process. It is put back before the first check, because a
    // failing QCOMPARE returns from the function at once and would leave the changed value to the
    // tests that follow. The leading :: is needed since the local variable `umask` hides the
    // function.
    const mode_t old_umask = ::umask(mode_t(umask));
    const QString message = settings_error_of([&] { save_settings(path_, parsed("{\"k\": 1}")); });
    ::umask(old_umask);
    QCOMPARE(message, QString());
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(path_).constData(), &status), 0);
    // st_mode also holds the file type. The mask keeps the nine permission bits and the
    // set-user-ID, set-group-ID and sticky bits, so an extra one of those would fail the check.
    QCOMPARE(int(status.st_mode & 07777), new_mode);
    QCOMPARE(read_bytes(path_), QByteArray("{\n  \"k\": 1\n}"));
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
}

// The limit for writing is the limit for reading. If saving allowed one byte more, the program
// could write a settings file that it then refuses to load.
void TestSettingsFile::save_refuses_a_text_it_would_not_read_data()
{
    QTest::addColumn<qint64>("size"); // of the new text
    QTest::addColumn<bool>("written");

    QTest::newRow("exactly the limit is written") << qint64(MAX_JSON_FILE_BYTES) << true;
    QTest::newRow("one byte more is refused") << qint64(MAX_JSON_FILE_BYTES + 1) << false;
}

void TestSettingsFile::save_refuses_a_text_it_would_not_read()
{
    QFETCH(qint64, size);
    QFETCH(bool, written);
    const QByteArray old_file = fixture("file_form.json");
    write_bytes(path_, old_file);
    Settings settings = parsed(old_file);
    // The empty member is added first so that its key, quotation marks, comma and indentation are
    // counted in the formatted size. After that each x adds exactly one byte, because it needs no
    // escape.
    settings["padding"] = "";
    settings["padding"] = std::string(std::size_t(size - formatted(settings).size()), 'x');
    QCOMPARE(qint64(formatted(settings).size()), size);

    const QString message = settings_error_of([&] { save_settings(path_, settings); });
    if (written) {
        QCOMPARE(message, QString());
        QCOMPARE(QFileInfo(path_).size(), size);
        QCOMPARE(formatted(load_settings(path_)), formatted(settings));
    } else {
        VERIFY_SETTINGS_ERROR(message, QStringList({"cannot write", path_, "16 MiB",
                                                    QString::number(size) + " bytes"}));
        // The refusal has to come before the old file is replaced, so that the last settings that
        // can be read are still there.
        QCOMPARE(read_bytes(path_), old_file);
    }
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
}

void TestSettingsFile::save_rejects_what_it_cannot_write_data()
{
    QTest::addColumn<Json>("settings");
    QTest::addColumn<QStringList>("message_parts");

    QTest::newRow("top-level array") << Json::array({1, 2}) << QStringList({"not an object"});
    QTest::newRow("null") << Json() << QStringList({"not an object"});
    // The object is of the right kind, and the fault shows only when its text is made. That must
    // happen before the file is touched.
    QTest::newRow("invalid UTF-8 in a string")
        << Json{{"use_single_language", true}, {"title", "a\xff"}} << QStringList({"UTF-8"});
}

void TestSettingsFile::save_rejects_what_it_cannot_write()
{
    QFETCH(Json, settings);
    QFETCH(QStringList, message_parts);
    const QByteArray old_file = fixture("file_form.json");
    write_bytes(path_, old_file);

    VERIFY_SETTINGS_ERROR(settings_error_of([&] { save_settings(path_, settings); }),
                          message_parts << path_);
    QCOMPARE(read_bytes(path_), old_file);
    QCOMPARE(entries_of(dir_), QStringList({"setting.json"}));
}

void TestSettingsFile::save_setting_item_sets_entry_data()
{
    QTest::addColumn<QByteArray>("file"); // a null QByteArray: no file
    QTest::addColumn<QStringList>("key_path");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("expected");

    // There is no file, and the entry is all that gets written: setting an entry does not add the
    // defaults, which come in when the file is loaded.
    QTest::newRow("no file: only the entry, the 80-byte text")
        << QByteArray() << QStringList({"window_positions", "input_dialog"})
        << QByteArray("[365, 295]") << fixture("input_dialog_item.json");
    QTest::newRow("a number where an object is needed is replaced in place")
        << QByteArray(R"({"a": 1, "window_positions": 5, "z": 2})")
        << QStringList({"window_positions", "main_window"}) << QByteArray("[1, 2]")
        << formatted(parsed(R"({"a": 1, "window_positions": {"main_window": [1, 2]}, "z": 2})"));
    // Key paths name object members only. The array at "a" is not searched for an element with the
    // key "b"; a new object takes its place, between the same neighbours.
    QTest::newRow("an array on the way is dropped with what it held")
        << QByteArray(R"({"a": [{"b": 1}], "c": 0})") << QStringList({"a", "b"})
        << QByteArray("true") << formatted(parsed(R"({"a": {"b": true}, "c": 0})"));
    // Only y changes, from [2, 2] to an object. x, z and v keep their values and places, because
    // the object at "w" is changed and not built anew.
    QTest::newRow("objects on the way are reused with their members")
        << QByteArray(R"({"w": {"x": [1, 1], "y": [2, 2], "z": [3, 3]}, "v": 1})")
        << QStringList({"w", "y"}) << QByteArray(R"({"k": null})")
        << formatted(parsed(R"({"w": {"x": [1, 1], "y": {"k": null}, "z": [3, 3]}, "v": 1})"));
    QTest::newRow("missing objects on the way are appended")
        << QByteArray(R"({"a": 1})") << QStringList({"b", "c", "d"}) << QByteArray("\"deep\"")
        << formatted(parsed(R"({"a": 1, "b": {"c": {"d": "deep"}}})"));
    QTest::newRow("a key path of one key sets a top-level member in place")
        << QByteArray(R"({"a": 1, "b": 2, "c": 3})") << QStringList({"b"}) << QByteArray("[]")
        << formatted(parsed(R"({"a": 1, "b": [], "c": 3})"));
    QTest::newRow("a key path of one key appends a new member")
        << QByteArray(R"({"a": 1})") << QStringList({"new"}) << QByteArray("-7")
        << formatted(parsed(R"({"a": 1, "new": -7})"));
    QTest::newRow("an empty object file") << QByteArray("{}") << QStringList({"k"})
                                          << QByteArray("{}") << QByteArray("{\n  \"k\": {}\n}");
    // The escaped é comes out as UTF-8: the whole file is parsed and formatted again, so the
    // spelling of a string may change while its value does not.
    QTest::newRow("no defaults take part, unknown keys stay")
        << QByteArray(R"({"mine": "\u00e9"})") << QStringList({"use_single_language"})
        << QByteArray("false")
        << QByteArray("{\n  \"mine\": \"\xc3\xa9\",\n  \"use_single_language\": false\n}");
}

void TestSettingsFile::save_setting_item_sets_entry()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, key_path);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.json"));
    // A null QByteArray stands for no file, while an empty one would be a file of no bytes, which
    // fails to parse. isEmpty() could not tell the two apart.
    if (!file.isNull())
        write_bytes(path, file);

    save_setting_item(path, keys_of(key_path), parsed(value));
    QCOMPARE(read_bytes(path), expected);
    QCOMPARE(entries_of(dir.path()), QStringList({"other.json"}));
}

void TestSettingsFile::save_setting_item_changes_only_two_coordinate_lines()
{
    const QByteArray old_file = fixture("file_form.json");
    write_bytes(path_, old_file);
    save_setting_item(path_, {"window_positions", "srt_edit_dialog"}, Json{410, -270});

    const QList<QByteArray> old_lines = old_file.split('\n');
    const QList<QByteArray> new_lines = read_bytes(path_).split('\n');
    // Checked before the loop, which uses the same index in both lists and would otherwise run
    // past the end of a shorter new text.
    QCOMPARE(new_lines.size(), old_lines.size());
    // The four spaces are the indentation of a member of window_positions. The two coordinates
    // stand on the next two lines, one to a line. indexOf() gives -1 if the fixture has no such
    // line, and the check below then stops the test.
    const qsizetype key_line = old_lines.indexOf("    \"srt_edit_dialog\": [");
    QVERIFY(key_line > 0);
    for (qsizetype i = 0; i < old_lines.size(); ++i) {
        if (i == key_line + 1)
            QCOMPARE(new_lines[i], "      410,");
        else if (i == key_line + 2)
            QCOMPARE(new_lines[i], "      -270");
        else
            QCOMPARE(new_lines[i], old_lines[i]);
    }
}

void TestSettingsFile::save_setting_item_on_settings_file_then_load()
{
    save_setting_item(path_, {"window_positions", "input_dialog"}, Json{365, 295});
    // The loaded result differs from the file: the defaults come in around the entry, but
    // window_positions holds input_dialog alone, because the file's object replaces the default
    // one as a whole.
    QCOMPARE(read_bytes(path_), fixture("input_dialog_item.json"));
    QCOMPARE(formatted(load_settings(path_)),
             defaults_with(R"({"window_positions": {"input_dialog": [365, 295]}})"));
}

void TestSettingsFile::save_setting_item_uses_relative_path_as_given()
{
    QTemporaryDir dir;
    const QString old_current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    save_setting_item(QStringLiteral("relative.json"), {"k"}, 1);
    // The current directory belongs to the process, so it is put back before the checks that can
    // end the test, and before `dir` is deleted at the end of the function.
    QVERIFY(QDir::setCurrent(old_current));
    QCOMPARE(read_bytes(dir.filePath(QStringLiteral("relative.json"))), "{\n  \"k\": 1\n}");
    // A relative path is taken from the current directory and not from the application-data
    // directory.
    QVERIFY(!QFileInfo::exists(dir_ + QStringLiteral("/relative.json")));
}

void TestSettingsFile::save_setting_item_fails_before_writing_data()
{
    QTest::addColumn<QByteArray>("file"); // a null QByteArray: no file
    QTest::addColumn<QStringList>("key_path");
    QTest::addColumn<QStringList>("message_parts");

    QTest::newRow("empty key path on a file")
        << fixture("defaults.json") << QStringList() << QStringList({"key path is empty"});
    QTest::newRow("empty key path with no file creates none")
        << QByteArray() << QStringList() << QStringList({"key path is empty"});
    QTest::newRow("top-level array") << QByteArray("[{\"a\": 1}]") << QStringList({"a"})
                                     << QStringList({"not an object", "array"});
    QTest::newRow("top-level string")
        << QByteArray("\"text\"") << QStringList({"a"}) << QStringList({"not an object"});
    // Both faults are present, the malformed text and the empty key path. The message must name
    // the place in the file, which fixes the order: read first, then check the key path.
    QTest::newRow("a read failure comes before the empty key path")
        << QByteArray("{,}") << QStringList() << QStringList({"line 1, column 2"});
}

void TestSettingsFile::save_setting_item_fails_before_writing()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, key_path);
    QFETCH(QStringList, message_parts);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.json"));
    if (!file.isNull())
        write_bytes(path, file);

    VERIFY_SETTINGS_ERROR(settings_error_of([&] {
                              save_setting_item(path, keys_of(key_path), Json{1, 2});
                          }),
                          message_parts << path);
    // Where there was no file, a failed call must not leave an empty or partial one behind, so the
    // directory has to stay empty.
    if (file.isNull())
        QCOMPARE(entries_of(dir.path()), QStringList());
    else
        QCOMPARE(read_bytes(path), file);
    if (!file.isNull())
        QCOMPARE(entries_of(dir.path()), QStringList({"other.json"}));
}

// The forms without a path work on setting.json in the application-data
// directory, which follows XDG_DATA_HOME here. That directory is worked out
// once per process, so this is the one test of this file that asks for it.
void TestSettingsFile::argument_free_forms_use_the_users_settings_file()
{
    ScopedEnvironment environment;
    // The variables must be set before the first call that asks for the application-data
    // directory, since the answer is kept for the life of the process. With both under root_, a
    // path built from either stays inside the temporary directory.
    environment.set("HOME", QFile::encodeName(root_->filePath(QStringLiteral("home"))))
        .set("XDG_DATA_HOME", QFile::encodeName(root_->filePath(QStringLiteral("xdg"))));
    const QString users_dir = root_->filePath(QStringLiteral("xdg/org.quintara.Quintara"));
    QCOMPARE(settings_file_path(), users_dir + QStringLiteral("/setting.json"));
    QVERIFY(QDir().mkpath(users_dir));

    QCOMPARE(formatted(load_settings()), fixture("defaults.json"));
    // Loading without a path creates no file either, even though the directory exists.
    QCOMPARE(entries_of(users_dir), QStringList());
    Settings settings = get_default_settings();
    settings["use_single_language"] = false;
    save_settings(settings);
    QCOMPARE(read_bytes(settings_file_path()), formatted(settings));
    QCOMPARE(formatted(load_settings()), formatted(settings));
}

// Supplies main() with a QCoreApplication, so the tests need no display. The .moc file has to be
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
