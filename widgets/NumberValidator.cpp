/*
 * Checks the input against a regex that allows only the shape of a possibly half-typed number and
 * rejects anything else. It then parses the text with util/NumberFormat to tell a complete number
 * (Acceptable) from a partial one (Intermediate).
 */
#include "widgets/NumberValidator.h"

#include "util/NumberFormat.h"

#include <QRegularExpression>

TNumberValidator::TNumberValidator(TMode mode, QObject* parent) : QValidator(parent), FMode(mode) {}

QValidator::State TNumberValidator::validate(QString& input, int& /*pos*/) const
{
    const QLocale loc = locale();
    QString pattern;
    if (FMode == TMode::Integer) {
        pattern = QStringLiteral(R"(^\s*[+-]?[0-9]*\s*$)");
    } else {
        // The locale's decimal point is escaped before it goes into the pattern, and digits after
        // it or after "e" may be missing. So "2e" passes the shape check and comes back as
        // Intermediate.
        pattern = QStringLiteral(R"(^\s*[+-]?[0-9]*(%1[0-9]*)?([eE][+-]?[0-9]*)?\s*$)")
                      .arg(QRegularExpression::escape(loc.decimalPoint()));
    }
    const QRegularExpression shape(pattern);
    if (!shape.match(input).hasMatch())
        return Invalid;
    const bool complete =
        FMode == TMode::Integer ? ParseInteger(input, loc).has_value() : ParseFloat(input, loc).has_value();
    return complete ? Acceptable : Intermediate;
}
