#pragma once

// SQL text made once for statements run often: the program's own constants written in, ids listed as marks.

#include <QList>
#include <QString>
#include <QVariant>

namespace tuvel {

// `sql` with each of its marks, in order, replaced by the value of `values` as a literal: for the program's own
// constants (texts and integers), which then cost no binding at each run and let the planner see them.
inline QString withLiterals(const QString &sql, const QVariantList &values)
{
    QString text;
    text.reserve(sql.size() + values.size() * 8);
    qsizetype next = 0;
    bool quoted = false;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c != QLatin1Char('?') || quoted) {
            text += c;
            continue;
        }
        Q_ASSERT(next < values.size());
        const QVariant &value = values.at(next++);
        if (value.typeId() != QMetaType::QString) {
            text += QString::number(value.toLongLong());
            continue;
        }
        QString literal = value.toString();
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        text += QLatin1Char('\'') + literal + QLatin1Char('\'');
    }
    Q_ASSERT(next == values.size());
    return text;
}

// `column IN (?, ?, …)` with `n` marks.
inline QString marksIn(const QString &column, qsizetype n)
{
    QStringList marks(n, QStringLiteral("?"));
    return column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace tuvel
