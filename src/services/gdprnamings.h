#pragma once

// The values that name one person in the texts an erasure rewrites, and what stands for each.

#include "bankmovements.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace tuvel::gdprnaming {

// A shorter value is no name of one person: replaced wherever it stands, it would change other records.
inline constexpr qsizetype ShortestNaming = 5;

// The values that name the person, each with what stands for it, replaced where each stands whole: not inside a
// longer word or number.
class Namings {
public:
    // `own`: the value is the person's alone, as those of `OwnColumns`; `kind`: what it is, as bank details mark it.
    void add(const QString &value, const QString &standIn, bool own = false,
             bankmovement::ValueKind kind = bankmovement::ValueKind::Other)
    {
        const QString v = value.trimmed();
        if (v.size() < ShortestNaming || v == standIn || standIns_.value(v, standIn) != standIn)
            return;
        standIns_.insert(v, standIn);
        kinds_.insert(v, kind);
        if (own)
            own_.insert(v);
    }
    bankmovement::ValueKind kind(const QString &value) const
    {
        return kinds_.value(value, bankmovement::ValueKind::Other);
    }
    QStringList values() const { return standIns_.keys(); }
    QString standIn(const QString &value) const { return standIns_.value(value); }
    bool isOwn(const QString &value) const { return own_.contains(value); }
    bool isEmpty() const { return standIns_.isEmpty(); }

    void compile()
    {
        QStringList values = standIns_.keys();
        // The longest first, so that a name is not taken for a shorter one inside it.
        std::sort(values.begin(), values.end(),
                  [](const QString &a, const QString &b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
        for (QString &v : values)
            v = QRegularExpression::escape(v);
        pattern_.setPattern(QStringLiteral("(?<![\\p{L}\\p{N}])(?:") + values.join(QLatin1Char('|'))
                            + QStringLiteral(")(?![\\p{L}\\p{N}])"));
    }
    QString replaced(const QString &text, bool &changed) const { return replacedBy(text, changed, nullptr); }
    // The text with each value replaced by its mark under the salt in place of what stands for it.
    QString marked(const QString &text, const QByteArray &salt) const
    {
        bool changed = false;
        return replacedBy(text, changed, &salt);
    }

private:
    QString replacedBy(const QString &text, bool &changed, const QByteArray *salt) const
    {
        if (standIns_.isEmpty() || text.isEmpty())
            return text;
        QString out;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator it = pattern_.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(text).mid(from, m.capturedStart() - from);
            out += salt ? bankmovement::erasedMark(kind(m.captured()), *salt, m.captured())
                        : standIns_.value(m.captured());
            from = m.capturedEnd();
            changed = true;
        }
        if (from == 0)
            return text;
        out += QStringView(text).mid(from);
        return out;
    }

    QHash<QString, QString> standIns_;
    QHash<QString, bankmovement::ValueKind> kinds_;
    QSet<QString> own_;
    QRegularExpression pattern_;
};

} // namespace tuvel::gdprnaming
