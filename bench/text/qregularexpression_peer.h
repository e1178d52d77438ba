// The filter's two passes as QRegularExpression substitutions, with the same
// patterns as the PCRE2 peer (pcre2_peer.h).
#pragma once

#include <QRegularExpression>
#include <QString>

class QRegularExpressionFilter {
public:
    explicit QRegularExpressionFilter(int min_repeats);
    bool valid() const { return spaced_.isValid() && adjacent_.isValid(); }
    QString run(const QString& text) const;

private:
    QRegularExpression spaced_;
    QRegularExpression adjacent_;
};
