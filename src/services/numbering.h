#pragma once

// Administration of document numbering: extra numbering ranges of a document type and the start of a main series.

#include "core/database.h"

#include <QList>
#include <QString>

namespace tuvel {

// One extra numbering range of a document type.
struct NumberRange {
    qint64 id = 0;
    QString typeCode;
    QString name;
    qint64 firstNo = 0;
    qint64 nextNo = 0;
    qint64 lastNo = 0;
    bool active = true;
};

class NumberingService {
public:
    NumberingService(const Database &db, QString user);

    // Adds a range to a type with its own automatic series; result id the new range's id.
    OpResult addRange(const QString &typeCode, const QString &name, qint64 firstNo, qint64 lastNo) const;
    // Switches a range on or off; result id the range's id.
    OpResult setRangeActive(qint64 rangeId, bool on) const;
    // Sets the next number of the main series the type uses, while the series has numbered nothing.
    OpResult setNextNumber(const QString &typeCode, qint64 next) const;
    // The ranges of the type's series (all types for an empty code), by type code, then first number.
    QList<NumberRange> ranges(const QString &typeCode, bool activeOnly) const;

    // ---- The document types with their numbering

    // A document type with the main series it numbers from.
    struct TypeNumbering {
        QString code;
        QString name;
        QString numbering; // one of the docnumbering:: codes
        QString journal;
        int padWidth = 0;
        QString series;    // the type whose series it shares; empty: its own
        qint64 nextNo = 0; // of the series it numbers from; 0 without one
    };
    // Every document type in the order it was stored.
    QList<TypeNumbering> typeNumbering() const;
    // The next number of the series stored under the type code; 0 without one.
    qint64 seriesNext(const QString &typeCode) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
