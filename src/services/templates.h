#pragma once

// Document templates: a named posted document that is copied as a new draft, by hand or once a month on its day
// (recurring operations and subscriptions, which may repeat every few months and stop at an end date).

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

struct DocTemplate {
    qint64 id = 0; // 0: not saved yet
    QString name;
    qint64 documentId = 0;
    QString reference; // of the source document
    QString partner;   // the partner's name, else the document's partner label
    QString basis;     // of the source document
    Money total;       // of the source document; 0 when it cannot be loaded
    bool monthly = false;
    int day = 1;
    QString lastPeriod; // "yyyy-MM" of the last recurring copy, at first (or when none is stored) the source's month
    bool active = true;
    int intervalMonths = 1;
    QDate endDate; // invalid: no end
    QString typeCode;
};

class TemplateService {
public:
    TemplateService(const Database &db, QString user);

    // Every template, or only the active ones, by name; a template whose source document is gone is left out.
    QList<DocTemplate> templates(bool activeOnly) const;
    std::optional<DocTemplate> templ(qint64 id) const;
    // Adds (id below 1) or changes a template of a posted document; result id the template's id. A new template, or
    // one without a month made, starts at its source document's month, whose copy the source is.
    OpResult save(const DocTemplate &t) const;
    OpResult remove(qint64 id) const;
    // Copies the template's document as a draft dated date, its months in the basis moved by as many months as the
    // date lies from the source's; result id the new draft.
    OpResult use(qint64 id, const QDate &date) const;
    // The active recurring templates due in the month and not yet made for it.
    int pendingRecurring(int year, int month) const;
    // Makes the drafts of the due templates of the month, each in its own transaction, and marks the month on them;
    // a template that fails is skipped, and the failures go to error, joined by spaces.
    QList<qint64> runRecurring(int year, int month, QString *error = nullptr) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
