#pragma once

// Moving company data in and out: the exchange file between two company files, the CSV imports of partners and
// of goods and services with their templates and the description of the formats, and the BI views as CSV.

#include "core/database.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tuvel {

// What an import added; on failure every count is 0 and nothing was saved.
struct ImportResult {
    qint32 accounts = 0;
    qint32 partners = 0;
    qint32 items = 0;
    qint32 documents = 0;
    qint32 skipped = 0; // documents of an exchange file that the company took from the same source before
    // Documents of an exchange file taken before whose status, date or lines the source has changed since: they are
    // not taken again while their copy stands here. Each as "МО 0000000005 от 20.03.2026". One whose copy was
    // reversed here is taken again as a new draft and counted in `documents`.
    QStringList changed;
    // The same of documents taken before the company kept what they stood for: their lines or date differ from the
    // copy here, changed at the source or here. Named as above.
    QStringList differing;
    // The year's closes of an exchange file, which are not taken: the company closes its year itself. Named as above.
    QStringList leftOut;
    // The year's closes of an exchange file that an earlier import took as a document still standing here, a draft
    // or posted: to be deleted or reversed. Named as `missing` names a copy.
    QStringList closings;
    // Documents taken before from the file's company, dated there within the file's period and by the day the file
    // was written, that the file no longer holds (reversed, deleted or redated at the source): left here as they are
    // and named as the source named them, with the number of the copy here when it has one,
    // "ФА 0000001203 от 05.11.2026 (тук МО 0000000007)". A copy reversed here since is not named.
    QStringList missing;
    // Partners of the file whose data are erased in this company: passed over, never written again, and what names
    // them linked to the erased card. Told in `notes`, which name no person.
    qint32 erasedPartners = 0;
    QStringList notes;
    QString error; // empty on success, else the refusal shown to the user
};

// One BI view of the company file with its description and current row count.
struct BiView {
    QString name;
    QString description;
    qint32 rows = 0;
};

struct ExchangeService {
    const Database &db;
    QString user;

    // The exchange file ("orx-exchange", version 1) of the chart, the partners, the goods and services and the
    // documents dated from `from` to `to` with their journal lines; a document reversed by a storno by `to` and a
    // storno of a document of the period are left out. A document names its parties as issued and the partner's
    // card it links to, a line the card of its partner. Reads only.
    QByteArray exportJson(const QDate &from, const QDate &to) const;
    // The exchange file of the year's documents written to the path and recorded, for a user who may back the
    // company up; a failure leaves an earlier file of that name as it was. Its connection is in no transaction.
    OpResult exportTo(int year, const QString &path) const;
    // Adds what the company lacks from an exchange file: accounts, partners, goods and services, and every
    // document as a new draft with the same journal lines and their partners, save those it took from the same
    // company's files before (`skipped`, or `changed` when they differ now) and the year's closes (`leftOut`); all in
    // one transaction or nothing. What it took from that company for the file's period and the file lacks now is
    // named (`missing`), never changed. `progress`, when
    // given, is told the documents saved so far and their total every few hundred documents and at the end.
    ImportResult importJson(const QByteArray &bytes,
                            const std::function<void(qint32 saved, qint32 total)> &progress = {}) const;
    // A millionths value as a decimal text without trailing zeros: 12500000 gives "12.5".
    static QString micros(qint64 value);
    // An ISO "yyyy-MM-dd" or a "dd.MM.yyyy" date; invalid when neither.
    static QDate dateOf(const QString &text);

    // The BI views in their fixed order, with their row counts.
    QList<BiView> biViews() const;
    // One BI view as CSV (UTF-8 with a byte-order mark, ";", CR LF); empty for any other name.
    QByteArray viewCsv(const QString &name) const;
    // Every BI view as "<name>.csv" into the folder; the id is the number of files written.
    OpResult exportBi(const QString &folder) const;

    // Partners from a table (name; role; EIK; VAT number; city; country; address; e-mail; IBAN); known ones are
    // skipped, the rest saved in one transaction or none.
    ImportResult importPartners(const QString &text) const;
    // Goods and services from a table (code; name; kind; unit; sale price; purchase price; VAT %); known codes are
    // skipped, the rest saved in one transaction or none.
    ImportResult importItems(const QString &text) const;

    // The tables the user starts from, without a byte-order mark; lines end with CR LF.
    static QString partnersTemplate();
    static QString itemsTemplate();
    // The users' guide to the exchange formats (UTF-8 Markdown); empty when the resource is missing.
    static QByteArray formatsDescription();

    // The rows of a CSV text as `tabletext::Reader` reads them, up to a quoted field never closed: blank lines
    // dropped and every field trimmed. Fields are separated by ";", or by "," when the first row has a comma and
    // no semicolon outside quotes.
    static QList<QStringList> csvRows(const QString &text);
    // The partner that an EIK, else a VAT number, else (without either) a name names; 0 when none.
    static qint64 partnerOf(const Database &db, const QString &eik, const QString &vatNumber, const QString &name);
    // The import's note of the partners passed over as erased here (`erasedPartners`), added to its notes.
    static void tellErased(ImportResult &result);
    // The same for the import's record: ", контрагенти със заличени данни, невнесени отново: N", empty for none.
    static QString erasedClause(const ImportResult &result);
};

} // namespace tuvel
