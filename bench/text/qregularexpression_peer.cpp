// The QRegularExpression peer; see qregularexpression_peer.h.
#include "qregularexpression_peer.h"

#include "pcre2_peer.h"

// Compiles both patterns once; run() copies the text and replaces in the copy, the spaced pass
// first, so that the adjacent pass sees its result.
QRegularExpressionFilter::QRegularExpressionFilter(int min_repeats)
    : spaced_(QString::fromStdString(spaced_pattern(min_repeats)))
    , adjacent_(QString::fromStdString(adjacent_pattern()))
{
}

QString QRegularExpressionFilter::run(const QString& text) const
{
    QString out = text;
    out.replace(spaced_, QStringLiteral("\\2"));
    out.replace(adjacent_, QStringLiteral("\\2"));
    return out;
}
