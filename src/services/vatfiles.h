#pragma once

// The four fixed-width text files of a VAT month for the revenue agency: the return, the two ledgers and VIES.

#include "services/vat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tuvel {

// The company and the person who submits the files.
struct NapHeader {
    QString vatNumber;
    QString companyName;
    QString submitterName;
    qint32 year = 0;
    qint32 month = 0;
    QString submitterId; // ЕГН, ЛНЧ or service number
    QString city;
    QString postCode;
    QString address;
    QString role; // "R" representative, "A" authorised person
    QString companyAddress;
};

// The bytes of DEKLAR.TXT, PRODAGBI.TXT, POKUPKI.TXT and VIES.TXT (empty without VIES rows).
struct NapFiles {
    QByteArray deklar;
    QByteArray sales;
    QByteArray purchases;
    QByteArray vies;
    // Why the files may not be written: the first amount or count longer than its field, with its file, document
    // and field; empty when every value fits.
    QString problem;
    // The VIES rows left out of VIES.TXT, each naming its document and the month whose declaration is corrected.
    QStringList notes = {};
};

NapFiles buildNapFiles(const NapHeader &header, const VatReturn &vatReturn, const VatLedger &sales,
                       const VatLedger &purchases, const QList<ViesRow> &vies);
// A VIES row made only of stornos and credit notes of earlier supplies under a key VIES does not name a buyer by,
// whatever its sign: left out of VIES.TXT, the month of the supply being the one to correct.
bool isViesReversalOnly(const ViesRow &row);
// Empty when the header holds everything the VIES declaration needs, else the message naming what is missing.
QString viesHeaderProblem(const NapHeader &header);

// What writing a month's files gave: the names written, in order, and the earlier files removed with them (a
// VIES.TXT of another month), or why none was.
struct NapExport {
    QStringList written;
    QStringList removed;
    // A VIES.TXT in the folder that no export of the company wrote, left as it is.
    QStringList kept;
    // The VIES rows left out of VIES.TXT and why (NapFiles::notes).
    QStringList notes;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Builds the month's files for the company and its submitter, writes them into the folder all or none (VIES.TXT
// only when there are VIES rows, an earlier one an export of the company wrote removed with them otherwise, any
// other left as it is) and records them; refused without the
// VAT view's right, a VAT number, the submitter VIES needs, with a split of the result made for another result, or
// when a partner or an employee whose documents they show was erased in another window while they were read
// (vatexport.cpp).
NapExport writeNapFiles(const VatService &vat, int year, int month, const QString &folder);
// One byte per UTF-16 code unit: ASCII, the Bulgarian letters and a few signs of Windows-1251; "?" for the rest.
QByteArray toCp1251(const QString &text);

} // namespace tuvel
