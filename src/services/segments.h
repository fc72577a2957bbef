#pragma once

// Revenue, cost and result of a period by segment: by the values of an analytic dimension (cost centres, projects),
// by partner or by stock item. Closing entries are left out; lines without a segment form a row of their own. By
// dimension, the costs the allocation rules move between the values stand beside each value's own costs.

#include "core/database.h"
#include "core/money.h"
#include "services/reportrange.h"

#include <QList>
#include <QString>

namespace tuvel {

struct SegmentResult {
    qint64 id = 0; // the value, partner or item; 0 for the lines without one
    QString code;
    QString name;
    Money revenue;
    Money cost;
    Money allocated; // moved onto (positive) or away from the value by the allocation rules

    Money result() const { return revenue - cost - allocated; }
};

class SegmentService {
public:
    explicit SegmentService(const Database &db) : db_(db) {}

    QList<SegmentResult> byPartner(const ReportRange &range) const;
    QList<SegmentResult> byItem(const ReportRange &range) const;
    QList<SegmentResult> byDimension(qint64 dimensionId, const ReportRange &range) const;

private:
    QList<SegmentResult> byKey(const QString &key, const QString &namesSql, const QString &without,
                               const ReportRange &range) const;

    const Database &db_;
};

} // namespace tuvel
