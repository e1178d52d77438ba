// Test helper: JSON values from inline text, and their file form, for setting
// up cases and writing expected results.
#pragma once

#include "settings/json_text.h"
#include "settings/json_value.h"

#include <QByteArray>
#include <QMetaType>
#include <cstddef>
#include <string_view>

Q_DECLARE_METATYPE(quintara::Json)

inline quintara::Json parsed(const QByteArray& text)
{
    return quintara::parse_json_text(std::string_view(text.constData(), std::size_t(text.size())));
}

inline QByteArray formatted(const quintara::Json& value)
{
    return QByteArray::fromStdString(quintara::format_json_text(value));
}
