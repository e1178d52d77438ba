// The benchmark's peer: the filter's two passes as PCRE2 substitutions with
// the JIT, on 16-bit code units and on UTF-8, and the same patterns in
// QRegularExpression. Only the benchmark links PCRE2.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

class Pcre2Filter {
public:
    explicit Pcre2Filter(int min_repeats);
    ~Pcre2Filter();
    Pcre2Filter(const Pcre2Filter&) = delete;
    Pcre2Filter& operator=(const Pcre2Filter&) = delete;

    // Both passes; false with `error` set when PCRE2 reports one (for
    // example a JIT stack limit).
    bool run(std::u16string_view text, std::u16string& out, std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class Pcre2Utf8Filter {
public:
    explicit Pcre2Utf8Filter(int min_repeats);
    ~Pcre2Utf8Filter();
    Pcre2Utf8Filter(const Pcre2Utf8Filter&) = delete;
    Pcre2Utf8Filter& operator=(const Pcre2Utf8Filter&) = delete;

    bool run(std::string_view text, std::string& out, std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class QRegularExpressionFilter {
public:
    explicit QRegularExpressionFilter(int min_repeats);
    bool valid() const { return spaced_.isValid() && adjacent_.isValid(); }
    QString run(const QString& text) const;

private:
    QRegularExpression spaced_;
    QRegularExpression adjacent_;
};

// The pattern texts, with the whitespace class written out.
std::string spaced_pattern(int min_repeats);
std::string adjacent_pattern();
