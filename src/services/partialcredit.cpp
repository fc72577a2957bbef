/*
 * Books partial VAT credit by a yearly coefficient and corrects each year with a protocol dated 31
 * December. The figures run from months() through annual() into protocolFigures(), which serves
 * both adjust() and draftProtocolRefusal(), so a draft is compared with what would be made now.
 * The service keeps no figures between calls; coefficient, purchases and protocol are read from
 * the database each time. adjust() also writes the following year's coefficient, marked with the
 * protocol's id, and that mark decides whether the coefficient may be replaced and whether the
 * protocol may be taken back. A year needs its coefficient stored before it can be adjusted, and a
 * standing protocol must go before the year is adjusted anew.
 */
#include "partialcredit.h"

#include "chart.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "core/taxsets.h"
#include "services/documents.h"
#include "services/madedrafts.h"
#include "services/support.h"
#include "services/vat.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

namespace tuvel {

namespace {

// Coefficients are held in millionths, so 1 is 1000000 and one hundredth is 10000. 0,65 is 650000
// and passes; 0,655 is 655000, leaves a remainder of 5000 and is refused.
bool validCoefficient(const Decimal &c)
{
    return c.micros >= 0 && c.micros <= 1000000 && c.micros % 10000 == 0;
}

bool postable(const Database &db, const QString &code)
{
    return accountExists(db, code, AccountScope::Postable);
}

EntryLine line(const QString &debit, const QString &credit, Money amount, const QString &note)
{
    EntryLine l;
    l.debit = debit;
    l.credit = credit;
    l.amount = amount;
    l.note = note;
    return l;
}

// The input VAT account, which the protocol books against the account that takes the difference.
const QString InputVat = QStringLiteral("4531");

// The lines of the protocol for the booked difference; empty when there is nothing to book or report.
QList<EntryLine> adjustmentLines(const QString &account, Money booked, Money reported)
{
    // A positive difference means more credit than was booked: 1200 cents debit the input VAT
    // account and credit the chosen account.
    if (booked.cents > 0)
        return {line(InputVat, account, booked, QStringLiteral("Годишна корекция: увеличение на данъчния кредит"))};
    // The sides are swapped and the amount negated, so the line carries a positive amount in this
    // direction too.
    if (booked.cents < 0)
        return {line(account, InputVat, -booked, QStringLiteral("Годишна корекция: намаление на данъчния кредит"))};
    if (reported.cents == 0)
        return {};
    const QString note = QStringLiteral("Годишна корекция");
    // The accounts already hold the right credit but the return still has a difference to report.
    // Two opposite lines of one cent leave both balances unchanged and give the protocol lines to
    // carry its VAT entry; an empty list would make adjust() refuse.
    return {line(InputVat, account, Money{1}, note), line(account, InputVat, Money{1}, note)};
}

// What the protocol at the final coefficient reports in cell 43 and books, from the year's figures.
struct ProtocolFigures {
    Money reported;
    QList<EntryLine> lines;
};

// The two differences have different starting points. With VAT of 1000,00, a final coefficient of
// 0,70, a credit of 650,00 by monthly rounding and 649,98 booked by document, it reports 50,00 and
// books 50,02.
ProtocolFigures protocolFigures(const AnnualAdjustment &a, const Decimal &finalCoefficient, const QString &account)
{
    // One rounding on the year's total.
    const Money finalCredit = creditablePart(a.vat, finalCoefficient);
    // Must stay the same difference as AnnualAdjustment::adjustmentFor(), which gives the reported
    // amount for a coefficient before a protocol exists.
    const Money reported = finalCredit - a.credit;
    return {reported, adjustmentLines(account, finalCredit - a.deducted, reported)};
}

// This text is also data: draftProtocolRefusal() reads the final coefficient out of it and then
// compares the whole basis with a newly built one. Changed wording would make drafts saved with
// the old wording fail that comparison.
QString protocolBasis(int year, const Decimal &finalCoefficient, const Decimal &entered)
{
    return QStringLiteral("Протокол за годишна корекция на частичния данъчен кредит за %1 г.: коефициент %2 вместо %3")
        .arg(year)
        .arg(finalCoefficient.toString(), entered.toString());
}

// The year's protocol: the newest document with a "ГКР" entry of the year that is a draft, or posted with no
// reversal of it standing; a reversal never counts.
struct YearProtocol {
    // 0 means that the year has no standing protocol, and callers test it that way.
    qint64 id = 0;
    bool posted = false;
};

// A draft counts as much as a posted protocol, so a year can't be adjusted twice by leaving the
// first one unposted. The year is taken from the first four characters of the entry's period, not
// from the document's date.
YearProtocol yearProtocol(const Database &db, int year)
{
    // The values are bound in the order of the placeholders: the posted status comes first because
    // it is compared in the selected columns, and the draft status last.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT d.id, d.status = ? FROM vat_entries v JOIN documents d ON d.id = v.document_id "
                       "WHERE v.deal_code = ? AND substr(v.period, 1, 4) = ? AND (d.status = ? OR ")
            + reversal::notReversed(QStringLiteral("d.id"))
            + QStringLiteral(") AND d.storno_of IS NULL ORDER BY d.id DESC LIMIT 1"),
        {docstatus::Posted, vatdeal::AnnualCredit, QString::number(year), docstatus::Draft});
    if (!q.next())
        return {};
    return {q.value(0).toLongLong(), q.value(1).toLongLong() != 0};
}

// The posted purchases that took the year's coefficient. A partial-credit entry at 1,00 keeps no deductible part: the
// whole VAT was deducted with the coefficient. It holds the coefficient while its document stands, or once the month
// that reported it is filed; a purchase reversed within an open month carried it to no return.
QList<qint64> creditBooked(const Database &db, int year)
{
    QList<qint64> ids;
    // DISTINCT keeps a document with several VAT entries from being named twice. The left join
    // keeps entries whose deal code has no row in vat_deals, since a deductible amount alone is
    // enough to count them. The outer brackets around the two OR conditions hold the status and
    // year filters over both.
    db.each(QStringLiteral("SELECT DISTINCT d.id FROM vat_entries v JOIN documents d ON d.id = v.document_id LEFT JOIN "
                           "vat_deals k ON k.code = v.deal_code WHERE (v.deductible_cents IS NOT NULL OR "
                           "k.purchase_vat = 13) AND d.status = ? AND substr(v.period, 1, 4) = ? AND ((")
                + reversal::takenBack(QStringLiteral("d.id")) + QStringLiteral(" IS NULL AND ")
                + reversal::notReversed(QStringLiteral("d.id"))
                + QStringLiteral(") OR EXISTS (SELECT 1 FROM vat_filed_months f WHERE f.ym = v.period)) ORDER BY d.id"),
            {docstatus::Posted, QString::number(year)}, [&](const SqlRow &q) { ids << q.integer(0); });
    return ids;
}

// The documents a refusal names: the first few, and how many more.
QString named(const Database &db, const QList<qint64> &ids)
{
    // With seven documents the text lists five references and adds that there are 2 more; with
    // exactly five nothing is added.
    constexpr qsizetype Shown = 5;
    const DocumentRepository repository(db);
    QStringList references;
    for (qsizetype i = 0; i < std::min(ids.size(), Shown); ++i)
        references << repository.reference(ids.at(i));
    QString text = references.join(QStringLiteral(", "));
    if (ids.size() > Shown)
        text += QStringLiteral(" и още %1").arg(ids.size() - Shown);
    return text;
}

// A year's coefficient and the adjustment protocol of the year before that wrote it (0: the user entered it).
struct StoredCoefficient {
    int year = 0;
    Decimal value;
    qint64 protocolId = 0;
};

// The condition is joined into the SQL as it stands, so it must be fixed text with one
// placeholder, to which the key is bound. The callers look up by year or by protocol id. Only the
// first matching row is returned.
std::optional<StoredCoefficient> storedCoefficient(const Database &db, const QString &where, const QVariant &key)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT year, coefficient_micros, COALESCE(protocol_id, 0) FROM "
                                         "vat_coefficients WHERE ")
                              + where,
                          {key});
    if (!q.next())
        return std::nullopt;
    return StoredCoefficient{q.value(0).toInt(), Decimal{q.value(1).toLongLong()}, q.value(2).toLongLong()};
}

QString coefficientNote(int year)
{
    return QStringLiteral("по оборотите за %1 г.").arg(year);
}

} // namespace

// A positive result raises the credit already claimed and a negative one lowers it. The result is
// measured against the credit recomputed by month, not against what the accounts hold.
Money AnnualAdjustment::adjustmentFor(const Decimal &finalCoefficient) const
{
    return creditablePart(vat, finalCoefficient) - credit;
}

std::optional<Decimal> PartialCreditService::coefficient(int year) const
{
    const QVariant v = db.scalar(QStringLiteral("SELECT coefficient_micros FROM vat_coefficients WHERE year = ?"), {year});
    // No stored row gives an empty result, which differs from a stored 0: zero is a valid
    // coefficient and allows no credit.
    if (v.isNull())
        return std::nullopt;
    return Decimal{v.toLongLong()};
}

Decimal PartialCreditService::roundedUp(const Money &part, const Money &whole)
{
    // No turnover, or a negative one, gives 0 and also keeps the division below from dividing by
    // zero.
    if (whole.cents <= 0 || part.cents < 0)
        return Decimal{0};
    // Caps the share at 1, which also covers a total made smaller than the part by negative exempt
    // turnover.
    if (part.cents >= whole.cents)
        return Decimal{1000000};
    // Adding the whole less one before the integer division rounds up, and the division must come
    // before the multiplication by 10000. For 6412 of 10000 it is 651199 / 10000 = 65, so 0,65; an
    // exact 6500 gives 659999 / 10000 = 65 as well. A part just below the whole, 9999 of 10000,
    // reaches 1,00.
    return Decimal{(whole.cents + part.cents * 100 - 1) / whole.cents * 10000};
}

// Only computes the figure and stores nothing. adjust() takes its final coefficient as an argument
// and does not compare it with this one.
PartialCreditBasis PartialCreditService::basis(int year) const
{
    // Turnover in these sales ledger columns counts in both the creditable part and the total,
    // while column 24 counts in the total alone. With 8000,00 here and 2000,00 in column 24 the
    // coefficient is 0,80. A column in neither place has no influence on it.
    static const QList<qint32> creditColumns{11, 17, 19, 20, 21, 22, 23, 25};
    const VatService vat{db, user};
    PartialCreditBasis result;
    Money exempt;
    for (int month = 1; month <= 12; ++month) {
        const VatLedger ledger = vat.salesLedger(year, month);
        for (qint32 column : creditColumns)
            result.creditable += ledger.total(column);
        exempt += ledger.total(24);
    }
    result.total = result.creditable + exempt;
    result.coefficient = roundedUp(result.creditable, result.total);
    return result;
}

QList<PartialCreditMonth> PartialCreditService::months(int year) const
{
    QList<PartialCreditMonth> result;
    for (int month = 1; month <= 12; ++month) {
        // An entry with no deductible part counts its whole VAT as deducted, which is how
        // purchases at coefficient 1,00 are kept. Drafts and entries left out of the return are
        // not summed. The outer COALESCE turns the empty sum of a month without purchases into 0.
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT COALESCE(SUM(v.base_cents), 0), COALESCE(SUM(v.vat_cents), 0), "
                           "COALESCE(SUM(COALESCE(v.deductible_cents, v.vat_cents)), 0) FROM vat_entries v "
                           "JOIN documents d ON d.id = v.document_id JOIN vat_deals k ON k.code = v.deal_code "
                           "WHERE d.status = ? AND v.period = ? AND v.in_return = 1 AND k.purchase_vat = 13"),
            {docstatus::Posted, ym(year, month)});
        PartialCreditMonth m;
        m.month = month;
        if (q.next()) {
            m.base = Money{q.value(0).toLongLong()};
            m.vat = Money{q.value(1).toLongLong()};
            m.deductible = Money{q.value(2).toLongLong()};
        }
        // A month without purchases is added with zeros, so the month's place in the list is its
        // number less one.
        result.append(m);
    }
    return result;
}

AnnualAdjustment PartialCreditService::annual(int year) const
{
    AnnualAdjustment a;
    a.year = year;
    a.coefficient = coefficient(year);
    // The credit is rounded month by month, as it was claimed, and may differ by cents from one
    // rounding on the year's VAT. Summing first and multiplying once would hide that difference
    // from the protocol. Without a coefficient the credit stays 0, and adjust() refuses such a
    // year.
    for (const PartialCreditMonth &m : months(year)) {
        a.vat += m.vat;
        a.deducted += m.deductible;
        if (a.coefficient)
            a.credit += creditablePart(m.vat, *a.coefficient);
    }
    const YearProtocol protocol = yearProtocol(db, year);
    a.documentId = protocol.id;
    a.posted = protocol.posted;
    return a;
}

QString PartialCreditService::closedYearRefusal(int year) const
{
    const YearProtocol protocol = yearProtocol(db, year);
    if (protocol.id == 0)
        return {};
    // Draft and posted protocols are told apart because the way out differs: a draft is deleted, a
    // posted one is reversed.
    if (!protocol.posted)
        return QStringLiteral("Годишната корекция на частичния данъчен кредит за %1 г. е направена с чернова на протокол "
                              "от 31.12.%1 в „Операции“ и не би отчела тази промяна на кредита за годината. Изтрийте "
                              "черновата, повторете действието с документа и направете корекцията отново.")
            .arg(year);
    return QStringLiteral("Годишната корекция на частичния данъчен кредит за %1 г. е осчетоводена с %2 и не би отчела "
                          "тази промяна на кредита за годината. Сторнирайте протокола с дата 31.12.%1, повторете "
                          "действието с документа и направете корекцията отново.")
        .arg(year)
        .arg(DocumentRepository(db).reference(protocol.id));
}

// Rebuilds the protocol from today's figures and lets the draft through only if basis, reported
// VAT and lines all agree. A partial-credit purchase posted after the draft was made changes the
// year's VAT, so the rebuilt protocol normally differs and the draft is refused.
QString PartialCreditService::draftProtocolRefusal(const Document &draft) const
{
    if (draft.typeCode != doctype::Memorial)
        return {};
    QSqlQuery q = db.exec(QStringLiteral("SELECT vat_cents, period FROM vat_entries WHERE document_id = ? AND "
                                         "deal_code = ?"),
                          {draft.id, vatdeal::AnnualCredit});
    // A memorial document without an annual credit entry is no adjustment protocol and passes.
    if (!q.next())
        return {};
    const Money reported{q.value(0).toLongLong()};
    const int year = q.value(1).toString().left(4).toInt();
    const AnnualAdjustment a = annual(year);
    // The final coefficient is the one its basis names; the basis is then the one `adjust` writes with it.
    static const QRegularExpression named(QStringLiteral("коефициент (\\S+) вместо \\S+$"));
    const std::optional<Decimal> finalCoefficient = Decimal::parse(named.match(draft.basis).captured(1));
    // The check for lines must come before the first line is read below. Comparing the whole basis
    // also catches a changed year or a changed entered coefficient, not only a changed final one.
    if (finalCoefficient && a.coefficient && a.vat.cents != 0 && !draft.lines.isEmpty()
        && draft.basis == protocolBasis(year, *finalCoefficient, *a.coefficient)) {
        const EntryLine &first = draft.lines.first();
        // The account is not stored separately, so it is taken from the first line as the side
        // opposite the input VAT account. This holds for an increase, a decrease and the pair of
        // one-cent lines, which starts with input VAT on the debit side.
        const QString account = first.debit == InputVat ? first.credit : first.debit;
        const ProtocolFigures made = protocolFigures(a, *finalCoefficient, account);
        QList<MadeLine> given;
        // Line notes are not passed on to the comparison, only accounts and amounts.
        for (const EntryLine &l : made.lines)
            given << MadeLine{l.debit, l.credit, l.amount};
        // Both tests are needed: the reported VAT sits in the VAT entry and the booked difference
        // in the lines, and either can move without the other.
        if (made.reported == reported && madeAsGiven(draft, given))
            return {};
    }
    return QStringLiteral("Черновата на годишната корекция на частичния данъчен кредит за %1 г. вече не е такава, "
                          "каквато я дават покупките и коефициентът на годината сега, или е променена в „Операции“. "
                          "Изтрийте черновата и направете корекцията отново от „ДДС › Частичен данъчен кредит“.")
        .arg(year);
}

OpResult PartialCreditService::setCoefficient(int year, const Decimal &value, const QString &note) const
{
    // The check for booked purchases and the write share one transaction, so the answer still
    // holds when the coefficient is stored.
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::VatPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (year < 2000 || year > 2100)
            return fail(QStringLiteral("Невалидна година."));
        if (!validCoefficient(value))
            return fail(QStringLiteral("Коефициентът е от 0 до 1 с два знака след запетаята, например 0,65."));
        const bool booked = !creditBooked(db, year).isEmpty();
        const std::optional<Decimal> stored = coefficient(year);
        // Once purchases are booked, a different value is refused, but the same value may be
        // entered again. A year with booked purchases and no stored coefficient may still be given
        // one.
        if (booked && stored && *stored != value)
            return fail(QStringLiteral("С коефициент %1 вече са осчетоводени покупки за %2 г. Грешен коефициент се "
                                       "поправя с корекция на съответните справки-декларации (ППЗДДС, чл. 64, ал. 4), "
                                       "а разликата за годината — с годишната корекция.")
                            .arg(stored->toString())
                            .arg(year));
        // Clearing protocol_id turns a coefficient written by a protocol into one the user
        // entered. From then on adjust() leaves it alone, and it no longer blocks the removal of
        // that protocol, which is the way out that protocolRemovalRefusal() offers.
        db.exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros, note, set_by) VALUES (?, ?, ?, ?) "
                               "ON CONFLICT (year) DO UPDATE SET coefficient_micros = excluded.coefficient_micros, "
                               "note = excluded.note, set_by = excluded.set_by, protocol_id = NULL, "
                               "set_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')"),
                {year, value.micros, textNotNull(note.simplified()), user});
        writeAudit(db, user,
                   QStringLiteral("Коефициент за частичен данъчен кредит за %1 г.: %2").arg(year).arg(value.toString()),
                   QStringLiteral("vat_coefficient"));
        return OpResult{0, QString()};
    });
}

OpResult PartialCreditService::adjust(int year, const Decimal &finalCoefficient, const QString &account, bool post) const
{
    // The protocol, its VAT entry, the posting and the next year's coefficient belong to one
    // transaction, so none of them is stored without the others.
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::VatPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!validCoefficient(finalCoefficient))
            return fail(QStringLiteral("Коефициентът за годината е от 0 до 1 с два знака след запетаята."));
        const AnnualAdjustment a = annual(year);
        if (a.documentId > 0)
            return fail(QStringLiteral("Годишната корекция за %1 г. вече е направена. Сторнирайте или изтрийте я, за да "
                                       "я направите наново.")
                            .arg(year));
        if (a.vat.cents == 0)
            return fail(QStringLiteral("През %1 г. няма покупки с право на частичен данъчен кредит.").arg(year));
        // The coefficient is dereferenced for the basis further down, so this check must stay
        // before it.
        if (!a.coefficient)
            return fail(QStringLiteral("За %1 г. няма въведен коефициент.").arg(year));
        if (!postable(db, account))
            return fail(QStringLiteral("Изберете сметката, която поема разликата (разходната, по която е отишъл данъкът "
                                       "без право на кредит)."));
        const VatService vat{db, user};
        // The protocol's VAT entry goes into December, so December must still be open.
        if (vat.isFiled(year, 12))
            return fail(QStringLiteral("ДДС за 12.%1 е подаден в НАП. Корекцията се посочва в последния данъчен "
                                       "период на годината.")
                            .arg(year));

        const ProtocolFigures made = protocolFigures(a, finalCoefficient, account);
        // The lines are empty only when both the booked and the reported difference are zero. The
        // same coefficient can still give a protocol of a few cents when the monthly or document
        // roundings add up to something else than the year's single rounding.
        if (made.lines.isEmpty())
            return fail(QStringLiteral("Коефициентът за годината е същият и няма разлика за корекция."));
        // The next year's coefficient an earlier protocol of the year wrote is written anew, while no purchase took it.
        const std::optional<StoredCoefficient> next = storedCoefficient(db, QStringLiteral("year = ?"), year + 1);
        // Only a coefficient written by a protocol, and only a changed one, can clash with booked
        // purchases. A value the user entered is not overwritten below, and an equal value changes
        // nothing for purchases already booked with it.
        if (next && next->protocolId > 0 && next->value != finalCoefficient) {
            if (const QList<qint64> booked = creditBooked(db, year + 1); !booked.isEmpty())
                return fail(QStringLiteral("Коефициентът %1 за %2 г. е записан с предишната годишна корекция за %3 г. "
                                           "и с него вече са осчетоводени покупки: %4. Корекцията с коефициент %5 би "
                                           "го сменила: сторнирайте ги и направете корекцията отново.")
                                .arg(next->value.toString())
                                .arg(year + 1)
                                .arg(year)
                                .arg(named(db, booked), finalCoefficient.toString()));
        }

        DocumentInput input;
        input.typeCode = doctype::Memorial;
        input.date = QDate(year, 12, 31);
        input.partnerLabel = QStringLiteral("Вътрешен документ");
        input.basis = protocolBasis(year, finalCoefficient, *a.coefficient);

        DocumentService documents(db, user,
                                  PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"),
                                                  QStringLiteral("4532")});
        documents.guard = rights::entry::Vat;
        const OpResult saved = documents.saveLines(input, made.lines, false);
        if (!saved.ok())
            return fail(saved.error);
        VatEntry entry;
        entry.dealCode = vatdeal::AnnualCredit;
        // The entry carries the reported difference, which may differ by cents from the amount in
        // the lines and may be negative.
        entry.vat = made.reported;
        // This period ties the protocol to its year: yearProtocol() and draftProtocolRefusal()
        // both read the year from it.
        entry.period = ym(year, 12);
        entry.userChosen = true;
        entry.docCode = vatdoc::Protocol;
        vat.setEntries(saved.id, {entry});
        // Posting comes after the VAT entry is set, so the document is posted with its entry
        // already in place.
        if (post) {
            const OpResult posted = documents.postMade(saved.id);
            if (!posted.ok())
                return fail(posted.error);
        }
        // A coefficient the user entered for the next year stays.
        if (!next || next->protocolId > 0) {
            // Written for a draft as well as for a posted protocol: adjusting 2024 at 0,70 stores
            // 700000 for 2025 at once. This is why deleting a draft has to take the coefficient
            // back too. The stored document id is what later finds the row.
            db.exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros, note, set_by, protocol_id) "
                                   "VALUES (?, ?, ?, ?, ?) ON CONFLICT (year) DO UPDATE SET coefficient_micros = "
                                   "excluded.coefficient_micros, note = excluded.note, set_by = excluded.set_by, "
                                   "protocol_id = excluded.protocol_id, set_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', "
                                   "'localtime')"),
                    {year + 1, finalCoefficient.micros, coefficientNote(year), user, saved.id});
            writeAudit(db, user,
                       QStringLiteral("Коефициент за частичен данъчен кредит за %1 г.: %2 %3")
                           .arg(year + 1)
                           .arg(finalCoefficient.toString(), coefficientNote(year)),
                       QStringLiteral("vat_coefficient"));
        }
        return OpResult{saved.id, QString()};
    });
}

// Finds the coefficient by the protocol's id, so other documents pass, and so does a protocol
// whose coefficient the user has since entered. The posted flag only chooses the verb in the
// message, reverse or delete.
QString PartialCreditService::protocolRemovalRefusal(qint64 documentId, bool posted) const
{
    const std::optional<StoredCoefficient> written =
        storedCoefficient(db, QStringLiteral("protocol_id = ?"), documentId);
    if (!written)
        return {};
    const QList<qint64> booked = creditBooked(db, written->year);
    if (booked.isEmpty())
        return {};
    return QStringLiteral("Коефициентът %1 за %2 г. е записан с годишната корекция за %3 г. и с него вече са "
                          "осчетоводени покупки: %4. Сторнирайте ги, преди да %5 протокола, или, ако коефициентът за "
                          "%2 г. остава %1, въведете го сами в „ДДС › Частичен данъчен кредит“.")
        .arg(written->value.toString())
        .arg(written->year)
        .arg(written->year - 1)
        .arg(named(db, booked), posted ? QStringLiteral("сторнирате") : QStringLiteral("изтриете"));
}

// Afterwards the next year has no coefficient until one is entered or the year is adjusted again.
void PartialCreditService::takeBackCoefficient(qint64 documentId, bool posted) const
{
    const std::optional<StoredCoefficient> written =
        storedCoefficient(db, QStringLiteral("protocol_id = ?"), documentId);
    if (!written)
        return;
    // The refusal is tested again here, so a caller that did not ask first still can't remove a
    // coefficient that purchases have used. It is thrown because the method returns nothing, and
    // the exception stops the caller's own work on the protocol.
    if (const QString refusal = protocolRemovalRefusal(documentId, posted); !refusal.isEmpty())
        throw DbError(refusal);
    db.exec(QStringLiteral("DELETE FROM vat_coefficients WHERE year = ? AND protocol_id = ?"), {written->year, documentId});
    writeAudit(db, user,
               QStringLiteral("Премахнат коефициент за частичен данъчен кредит за %1 г.: %2 %3")
                   .arg(written->year)
                   .arg(written->value.toString(), coefficientNote(written->year - 1)),
               QStringLiteral("vat_coefficient"));
}

} // namespace tuvel
