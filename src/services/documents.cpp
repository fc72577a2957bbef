#include "documents.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/invoicelines.h"
#include "core/periods.h"
#include "services/analytics.h"
#include "services/cashaccounts.h"
#include "services/cashvat.h"
#include "services/chart.h"
#include "services/partialcredit.h"
#include "services/receivables.h"
#include "services/settingvalues.h"
#include "services/stock.h"
#include "services/support.h"

#include <QHash>

#include <algorithm>

namespace tuvel {

namespace {

// A stock item or service as goods lines need it.
struct ItemInfo {
    bool found = false;
    bool goods = true;
    QString name;
    QString unit;
    QString stockAccount;
    QString incomeAccount;
    QString expenseAccount;
    Decimal salePrice;
    Decimal purchasePrice;
};

ItemInfo itemInfo(const Database &db, qint64 itemId)
{
    ItemInfo info;
    if (itemId <= 0)
        return info;
    QSqlQuery q = db.exec(QStringLiteral("SELECT kind, name, unit, account_code, COALESCE(income_account, ''), "
                                         "COALESCE(expense_account, ''), COALESCE(sale_price_micros, 0), "
                                         "COALESCE(purchase_price_micros, 0) FROM stock_items WHERE id = ?"),
                          {itemId});
    if (!q.next())
        return info;
    info.found = true;
    info.goods = q.value(0).toString() != QLatin1String("service");
    info.name = q.value(1).toString();
    info.unit = q.value(2).toString();
    info.stockAccount = q.value(3).toString();
    info.incomeAccount = q.value(4).toString();
    info.expenseAccount = q.value(5).toString();
    info.salePrice = Decimal{q.value(6).toLongLong()};
    info.purchasePrice = Decimal{q.value(7).toLongLong()};
    return info;
}

// The side of the VAT deals a document of the kind accepts.
QString sideOf(DocKind kind)
{
    switch (kind) {
    case DocKind::Sell:
        return QStringLiteral("sale");
    case DocKind::Buy:
        return QStringLiteral("purchase");
    default:
        return QStringLiteral("both");
    }
}

// The account of a goods line that names none.
QString defaultAccount(DocKind kind, const ItemInfo &item, const QString &documentAccount)
{
    if (kind == DocKind::Sell) {
        if (item.found)
            return !item.incomeAccount.isEmpty() ? item.incomeAccount
                                                 : (item.goods ? QStringLiteral("702") : QStringLiteral("703"));
        return documentAccount.isEmpty() ? QStringLiteral("702") : documentAccount;
    }
    if (item.found && item.goods)
        return item.stockAccount;
    if (item.found && !item.expenseAccount.isEmpty())
        return item.expenseAccount;
    return documentAccount.isEmpty() ? QStringLiteral("602") : documentAccount;
}

QString groupKey(const QString &dealCode, const Decimal &rate)
{
    return dealCode + QLatin1Char('|') + QString::number(rate.micros);
}

const QString UnknownType = QStringLiteral("Непознат вид документ.");
const QString PostedUnchangeable = QStringLiteral("Осчетоводен документ не може да бъде променян. Сторнирайте го.");
const QString DuplicateNumber = QStringLiteral("Вече има фактура с този номер от същия доставчик.");
const QString NoNumber = QStringLiteral("Въведете номер на документа.");
const QString NoDocument = QStringLiteral("Документът не съществува.");

// A failure of the arithmetic helpers: an amount beyond what a document can hold.
const QString TooLarge = QStringLiteral("Сумата е твърде голяма.");

// A foreign currency with a usable rate.
bool foreignAt(const DocExtras &extras)
{
    return extras.inCurrency() && extras.fxRate.micros >= 1;
}

// The single-amount part of a document built after its VAT deal is applied.
struct SingleAmount {
    PostingResult built;
    QString deal;    // the applied deal code; empty for the other kinds
    QString refusal; // the deal's refusal
    Money fxBase;
    Money fxVat;
};

// Goods lines as the preview result.
PostingResult previewOf(const DocumentService::BuiltLines &b, DocKind kind, bool foreign)
{
    PostingResult r;
    r.lines = b.entryLines;
    r.base = b.vatBase;
    r.vat = b.vatAmount;
    r.vatRate = b.vatRate;
    r.deductible = b.deductibleVat;
    r.total = b.total;
    if (foreign)
        r.fxTotal = kind == DocKind::Vop ? b.fxBase : b.fxBase + b.fxVat;
    r.error = b.error;
    return r;
}

// The reference of a document with the number it is posted under.
QString postedReference(const Document &doc, const QString &number)
{
    Document shown;
    shown.typeCode = doc.typeCode;
    shown.number = number;
    return shown.reference();
}

} // namespace

DocumentService::DocumentService(const Database &database, QString user, PostingAccounts accounts)
    : database(database)
    , user(std::move(user))
    , repository(database)
    , engine(std::move(accounts))
{
}

QString DocumentService::deny(const QString &typeCode, const QString &kindKey, const QString &operation) const
{
    const QString module = rightModule.isEmpty() ? access::moduleOf(typeCode, kindKey) : rightModule;
    const QString op = rightOperation.isEmpty() ? operation : rightOperation;
    return access::denied(database, user, module + QLatin1Char('.') + op);
}

QString DocumentService::checkDate(const QDate &date) const
{
    if (!date.isValid())
        return QStringLiteral("Въведете валидна дата.");
    if (PeriodService(database, user).isClosed(date))
        return QStringLiteral("Период %1 е приключен. Отключете го от Файл › Периоди.")
            .arg(date.toString(QStringLiteral("MM.yyyy")));
    return {};
}

bool DocumentService::duplicatesChecked() const
{
    return setting(database, QStringLiteral("check_duplicates")) != QLatin1String("0");
}

void DocumentService::stampCreator(qint64 documentId) const
{
    database.exec(QStringLiteral("UPDATE documents SET created_by = ? WHERE id = ?"), {user, documentId});
}

namespace {

SingleAmount buildSingle(const DocumentService &service, const DocumentInput &input, const QString &kindKey,
                         PostingInput posting)
{
    SingleAmount r;
    const bool foreign = foreignAt(input.extras);
    if (foreign) {
        r.fxBase = posting.base;
        posting.base = eurFromCurrency(posting.base, input.extras.fxRate);
    }
    r.refusal = service.applyVatDeal(input, kindKey, posting, &r.deal);
    r.built = service.engine.build(posting);
    if (foreign && isInvoiceKind(posting.kind)) {
        if (r.built.vat && r.built.vat->cents != 0 && r.built.vatRate)
            r.fxVat = r.fxBase.percent(*r.built.vatRate);
        r.built.fxTotal = posting.kind == DocKind::Vop ? r.fxBase : r.fxBase + r.fxVat;
    }
    return r;
}

// The rights of a save: "enter", and "post" with posting.
QString savingDenied(const DocumentService &service, const DocType &type, bool post)
{
    QString refusal = service.deny(type.code, type.kind, QStringLiteral("enter"));
    if (refusal.isEmpty() && post)
        refusal = service.deny(type.code, type.kind, QStringLiteral("post"));
    return refusal;
}

// The draft that a save overwrites: it exists, is not posted and its month is open.
QString loadDraft(const DocumentService &service, qint64 documentId, std::optional<Document> &stored)
{
    stored = service.repository.load(documentId);
    if (!stored)
        return NoDocument;
    if (stored->posted)
        return PostedUnchangeable;
    return service.checkDate(stored->date);
}

// Inserts the draft (giving the document its id) or overwrites it; inside the save's transaction, where
// the draft is checked again, as another connection may have posted or removed it since it was read.
QString writeDraft(const DocumentService &service, Document &doc)
{
    if (doc.id < 1) {
        doc.id = service.repository.insertDraft(doc);
        return {};
    }
    const QVariant status =
        service.database.scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {doc.id});
    if (!status.isValid())
        return NoDocument;
    if (status.toString() == QLatin1String("posted"))
        return PostedUnchangeable;
    service.repository.updateDraft(doc);
    return {};
}

// The key of the kind a document's type belongs to, for the right checks.
QString typeKindKey(const DocumentService &service, const Document &doc)
{
    const QString key =
        service.database.scalar(QStringLiteral("SELECT kind FROM doc_types WHERE code = ?"), {doc.typeCode}).toString();
    return key.isEmpty() ? docKindKey(doc.kind) : key;
}

// Loads the document an operation acts on and checks the user's right for it; empty, or the refusal.
QString loadFor(const DocumentService &service, qint64 documentId, const QString &operation,
                std::optional<Document> &doc, const QString &missing = NoDocument)
{
    doc = service.repository.load(documentId);
    if (!doc)
        return missing;
    return service.deny(doc->typeCode, typeKindKey(service, *doc), operation);
}

// As loadFor, for an operation on a draft in an open month: a posted document gets `postedRefusal`.
QString loadDraftFor(const DocumentService &service, qint64 documentId, const QString &operation,
                     std::optional<Document> &doc, const QString &postedRefusal)
{
    const QString refusal = loadFor(service, documentId, operation, doc);
    if (!refusal.isEmpty())
        return refusal;
    if (doc->posted)
        return postedRefusal;
    return service.checkDate(doc->date);
}

void auditDraft(const DocumentService &service, const Document &doc)
{
    writeAudit(service.database, service.user, QStringLiteral("Записана чернова %1").arg(doc.reference()),
               QStringLiteral("document"), doc.id);
}

} // namespace

QString DocumentService::applyVatDeal(const DocumentInput &input, const QString &kindKey, PostingInput &posting,
                                      QString *dealCode) const
{
    if (dealCode)
        dealCode->clear();
    if (kindKey != QLatin1String("sell") && kindKey != QLatin1String("buy") && kindKey != QLatin1String("vop"))
        return {};
    const QString country =
        database.scalar(QStringLiteral("SELECT COALESCE(country, 'BG') FROM partners WHERE id = ?"), {input.partnerId})
            .toString();
    const QString countryOrBg = country.isEmpty() ? QStringLiteral("BG") : country;
    QString code = input.deal;
    if (code.isEmpty()) {
        code = VatService::defaultDeal(kindKey, posting.vatRate.micros, posting.base.percent(posting.vatRate).cents != 0,
                                       countryOrBg);
        if (kindKey == QLatin1String("sell") && (code == QLatin1String("20") || code == QLatin1String("09"))
            && countryOrBg == QLatin1String("BG") && CashVatService{database, user}.regime().covers(input.date)
            && !database
                    .scalar(QStringLiteral("SELECT COALESCE(vat_number, '') FROM partners WHERE id = ?"),
                            {input.partnerId})
                    .toString()
                    .isEmpty())
            code += QStringLiteral("К");
    }
    const QString side = kindKey == QLatin1String("sell") ? QStringLiteral("sale")
        : kindKey == QLatin1String("buy")                 ? QStringLiteral("purchase")
                                                          : QStringLiteral("both");
    const std::optional<VatDeal> deal = VatService{database, user}.deal(code);
    if (!deal || !deal->active || deal->side != side)
        return QStringLiteral("Изберете вид сделка по ЗДДС за този документ.");
    if (side == QLatin1String("sale") && code != QLatin1String("OSS"))
        posting.vatRate = deal->rate.value_or(Decimal{0});
    posting.noCredit = deal->noCredit;
    if (deal->purchaseVat == 13) {
        const int year = input.date.year();
        const std::optional<Decimal> c = PartialCreditService{database, user}.coefficient(year);
        if (!c)
            return QStringLiteral("За %1 г. няма коефициент за частичен данъчен кредит. Въведете го от „ДДС › Още › "
                                  "Частичен данъчен кредит“.")
                .arg(year);
        posting.creditCoefficient = *c;
    }
    if (dealCode)
        *dealCode = code;
    return {};
}

void DocumentService::markCurrency(Document &doc)
{
    if (!doc.extras.inCurrency())
        return;
    const PostingAccounts accounts;
    const QString partnerAccount = doc.kind == DocKind::Sell ? accounts.customers : accounts.suppliers;
    QList<EntryLine *> marked;
    qint64 sum = 0;
    for (EntryLine &line : doc.lines) {
        if (line.debit == partnerAccount || line.credit == partnerAccount) {
            marked.append(&line);
            sum += line.amount.cents;
        }
    }
    if (marked.isEmpty() || sum == 0)
        return;
    const Money total = doc.fxTotal();
    Money given;
    for (qsizetype i = 0; i < marked.size(); ++i) {
        EntryLine &line = *marked[i];
        line.currency = doc.extras.currency;
        line.fxRate = doc.extras.fxRate;
        line.fxAmount = i + 1 < marked.size() ? Money{mulDivRound(total.cents, line.amount.cents, sum)} : total - given;
        given += line.fxAmount;
    }
}

void DocumentService::assignSettlementPartners(QList<EntryLine> &lines,
                                               const QList<SettlementInput> &settlements) const
{
    const SettlementService service{database};
    for (const SettlementInput &s : settlements) {
        if (s.lineNo < 1 || s.lineNo > lines.size())
            throw DbError(QStringLiteral("Плащането сочи несъществуващ ред %1.").arg(s.lineNo));
        if (const std::optional<OpenItem> item = service.item(s.key))
            lines[s.lineNo - 1].partnerId = item->partnerId;
    }
}

PostingResult DocumentService::preview(const DocumentInput &input) const
{
    PostingInput posting = input.posting;
    const std::optional<DocType> type = repository.docType(input.typeCode);
    const QString kindKey = type ? type->kind : QString();
    if (const std::optional<DocKind> kind = docKindFromKey(kindKey))
        posting.kind = *kind;
    const bool foreign = foreignAt(input.extras);
    if (!input.lines.isEmpty())
        return previewOf(buildLines(input, posting.kind, false), posting.kind, foreign);

    SingleAmount single = buildSingle(*this, input, kindKey, posting);
    if (!single.refusal.isEmpty()) {
        if (input.partnerId >= 1)
            single.built.error = single.refusal;
        // Without a partner the deal is not known yet: the lines are shown as they are.
    }
    return single.built;
}

OpResult DocumentService::save(const DocumentInput &input, bool post)
{
    try {
        const std::optional<DocType> type = repository.docType(input.typeCode);
        if (!type || type->numbering == QLatin1String("original"))
            return fail(UnknownType);
        QString refusal = savingDenied(*this, *type, post);
        if (!refusal.isEmpty())
            return fail(refusal);
        const std::optional<DocKind> kind = docKindFromKey(type->kind);
        if (!kind)
            return fail(UnknownType);
        refusal = checkDate(input.date);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString number = type->isAuto() ? QString() : input.number.trimmed();
        if (!type->isAuto() && number.isEmpty())
            return fail(NoNumber);
        const bool invoice = isInvoiceKind(*kind);
        if (invoice && input.partnerId < 1)
            return fail(QStringLiteral("Изберете контрагент."));
        const bool foreign = input.extras.inCurrency();
        if (foreign) {
            if (!invoice)
                return fail(QStringLiteral("Валута се избира за фактури, известия и протоколи."));
            if (input.extras.fxRate.micros < 1)
                return fail(QStringLiteral("Въведете курса на %1: колко единици са 1 EUR.").arg(input.extras.currency));
            if (!database
                     .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM currencies WHERE code = ? AND active = 1)"),
                             {input.extras.currency})
                     .toBool())
                return fail(QStringLiteral("Валута %1 не е в номенклатурата на валутите.").arg(input.extras.currency));
        }

        PostingInput posting = input.posting;
        posting.kind = *kind;
        Document doc;
        QList<VatEntry> entries;
        Money fxBase;
        Money fxVat;
        if (!input.lines.isEmpty()) {
            if (!invoice)
                return fail(QStringLiteral("Редове със стоки и услуги имат фактурите, известията и протоколите."));
            BuiltLines built = buildLines(input, *kind, false);
            if (!built.error.isEmpty())
                return fail(built.error);
            fxBase = built.fxBase;
            fxVat = built.fxVat;
            doc.vatBase = built.vatBase;
            doc.vatAmount = built.vatAmount;
            doc.vatRate = built.vatRate;
            doc.lines = std::move(built.entryLines);
            doc.docLines = std::move(built.docLines);
            entries = std::move(built.vatEntries);
        } else {
            SingleAmount single = buildSingle(*this, input, type->kind, posting);
            if (!single.refusal.isEmpty())
                return fail(single.refusal);
            if (!single.built.error.isEmpty())
                return fail(single.built.error);
            fxBase = single.fxBase;
            fxVat = single.fxVat;
            doc.vatBase = single.built.base;
            doc.vatAmount = single.built.vat;
            doc.vatRate = single.built.vatRate;
            doc.lines = std::move(single.built.lines);
            if (!single.deal.isEmpty() && single.built.base) {
                VatEntry entry;
                entry.dealCode = single.deal;
                entry.base = *single.built.base;
                entry.vat = single.built.vat.value_or(Money{});
                entry.rate = single.built.vatRate.value_or(Decimal{0});
                entry.period = input.date.toString(QStringLiteral("yyyy-MM"));
                entry.userChosen = !input.deal.isEmpty();
                if (posting.creditCoefficient.micros != 1'000'000)
                    entry.deductible = single.built.deductible;
                entries.append(entry);
            }
        }

        if (!type->isAuto() && duplicatesChecked()
            && repository.isDuplicate(type->code, input.partnerId, number, input.id))
            return fail(DuplicateNumber);

        if (input.id >= 1) {
            std::optional<Document> stored;
            refusal = loadDraft(*this, input.id, stored);
            if (!refusal.isEmpty())
                return fail(refusal);
            QList<EntryLine> lines = std::move(doc.lines);
            QList<DocLine> docLines = std::move(doc.docLines);
            const auto base = doc.vatBase;
            const auto amount = doc.vatAmount;
            const auto rate = doc.vatRate;
            doc = *stored;
            doc.lines = std::move(lines);
            doc.docLines = std::move(docLines);
            doc.vatBase = base;
            doc.vatAmount = amount;
            doc.vatRate = rate;
        }
        doc.typeCode = type->code;
        doc.kind = *kind;
        doc.number = number;
        doc.date = input.date;
        doc.partnerId = input.partnerId;
        doc.partnerName = input.partnerLabel;
        doc.basis = input.basis.trimmed();
        doc.dueDate = input.dueDate;
        doc.extras = input.extras;
        if (foreign) {
            doc.extras.fxBase = fxBase;
            doc.extras.fxVat = fxVat;
        } else {
            doc.extras.currency.clear();
            doc.extras.fxRate = Decimal{0};
            doc.extras.fxBase = Money{};
            doc.extras.fxVat = Money{};
        }
        markCurrency(doc);

        doc.extras.cashVat = false;
        if (!entries.isEmpty()) {
            const VatService vat{database, user};
            int cash = 0;
            for (const VatEntry &entry : std::as_const(entries)) {
                const std::optional<VatDeal> deal = vat.deal(entry.dealCode);
                cash += deal && deal->cash ? 1 : 0;
            }
            if (cash != 0 && cash != entries.size())
                return fail(QStringLiteral("В един документ редовете са или всички с касова отчетност, или никой."));
            if (cash != 0) {
                doc.extras.cashVat = true;
                const CashVatService cashVat{database, user};
                const OpResult opened = cashVat.ensureAccounts();
                if (!opened.ok())
                    return fail(opened.error);
                const CashVatRegime regime = cashVat.regime();
                const PostingAccounts accounts;
                for (EntryLine &line : doc.lines) {
                    if (line.credit == accounts.outputVat)
                        line.credit = regime.deferredOutput;
                    if (line.debit == accounts.inputVat)
                        line.debit = regime.deferredInput;
                }
                const QString code = type->code == QStringLiteral("КИ") ? QStringLiteral("13")
                    : type->code == QStringLiteral("ДИ")                ? QStringLiteral("12")
                                                                        : QStringLiteral("11");
                for (VatEntry &entry : entries) {
                    entry.docCode = code;
                    entry.inReturn = false;
                }
            }
        }

        AnalyticsService{database, user}.apply(doc.lines, input.line);
        assignSettlementPartners(doc.lines, input.settlements);

        Transaction tx(database, Transaction::Begin::Immediate);
        refusal = writeDraft(*this, doc);
        if (!refusal.isEmpty())
            return fail(refusal);
        repository.replaceDocLines(doc.id, doc.docLines);
        repository.saveExtras(doc.id, doc.extras);
        stampCreator(doc.id);
        if (input.rangeId >= 1
            && !database
                    .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM doc_number_ranges r JOIN doc_types t ON "
                                           "COALESCE(t.series, t.code) = r.type_code WHERE r.id = ? AND t.code = ? "
                                           "AND r.active = 1)"),
                            {input.rangeId, type->code})
                    .toBool())
            return fail(QStringLiteral("Избраната серия не е активна серия за документи %1.").arg(type->code));
        repository.setRange(doc.id, input.rangeId);
        if (!entries.isEmpty())
            VatService{database, user}.setEntries(doc.id, entries);
        SettlementService{database}.replaceForDraft(doc, input.settlements);

        if (post) {
            refusal = fourEyesError(doc.id);
            if (!refusal.isEmpty())
                return fail(refusal + QStringLiteral(" Запишете документа като чернова."));
            doc.createdBy = user;
            postInTransaction(doc, *type);
        } else {
            auditDraft(*this, doc);
        }
        tx.commit();
        return OpResult{doc.id, {}};
    } catch (const DbError &e) {
        return fail(e.message);
    } catch (const std::overflow_error &) {
        return fail(TooLarge);
    }
}

OpResult DocumentService::saveLines(const DocumentInput &input, const QList<EntryLine> &lines, bool post)
{
    try {
        const std::optional<DocType> type = repository.docType(input.typeCode);
        if (!type || !type->isAuto())
            return fail(UnknownType);
        QString refusal = savingDenied(*this, *type, post);
        if (!refusal.isEmpty())
            return fail(refusal);
        refusal = checkDate(input.date);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (lines.isEmpty())
            return fail(QStringLiteral("Документ без статии не може да бъде записан."));
        for (const EntryLine &line : lines) {
            if (line.amount.cents < 1 || line.debit.isEmpty() || line.credit.isEmpty() || line.debit == line.credit)
                return fail(QStringLiteral("Невалидна статия: %1").arg(line.note));
        }

        Document doc;
        if (input.id >= 1) {
            std::optional<Document> stored;
            refusal = loadDraft(*this, input.id, stored);
            if (!refusal.isEmpty())
                return fail(refusal);
            if (isInvoiceKind(stored->kind))
                return fail(QStringLiteral("Фактура се променя от формата за фактури."));
            doc = *stored;
        }
        doc.typeCode = type->code;
        doc.kind = docKindFromKey(type->kind).value_or(DocKind::Order);
        doc.date = input.date;
        doc.partnerId = input.partnerId;
        doc.partnerName = input.partnerLabel;
        doc.basis = input.basis.trimmed();
        doc.lines = lines;

        AnalyticsService{database, user}.apply(doc.lines, input.line);
        assignSettlementPartners(doc.lines, input.settlements);

        Transaction tx(database, Transaction::Begin::Immediate);
        refusal = writeDraft(*this, doc);
        if (!refusal.isEmpty())
            return fail(refusal);
        stampCreator(doc.id);
        SettlementService{database}.replaceForDraft(doc, input.settlements);
        if (post) {
            doc.createdBy = user;
            postInTransaction(doc, *type);
        } else {
            auditDraft(*this, doc);
        }
        tx.commit();
        return OpResult{doc.id, {}};
    } catch (const DbError &e) {
        return fail(e.message);
    } catch (const std::overflow_error &) {
        return fail(TooLarge);
    }
}

QString DocumentService::fourEyesError(qint64 documentId) const
{
    if (setting(database, QStringLiteral("four_eyes")) != QLatin1String("1"))
        return {};
    const QString creator =
        database.scalar(QStringLiteral("SELECT COALESCE(created_by, '') FROM documents WHERE id = ?"), {documentId})
            .toString();
    if (!creator.isEmpty() && creator == user)
        return QStringLiteral("Разделение на въвеждащ и одобряващ: документ, въведен от вас, се осчетоводява от друг "
                              "потребител.");
    return {};
}

OpResult DocumentService::post(qint64 documentId)
{
    try {
        // The write lock is taken first: what is checked below stays true until the number is taken.
        Transaction tx(database, Transaction::Begin::Immediate);
        std::optional<Document> doc;
        QString refusal = loadDraftFor(*this, documentId, QStringLiteral("post"), doc,
                                       QStringLiteral("Документът вече е осчетоводен."));
        if (!refusal.isEmpty())
            return fail(refusal);
        if (doc->lines.isEmpty())
            return fail(QStringLiteral("Документ без статии не може да бъде осчетоводен."));
        const std::optional<DocType> type = repository.docType(doc->typeCode);
        if (!type)
            return fail(UnknownType);
        if (!type->isAuto()) {
            const QString number = doc->number.trimmed();
            if (number.isEmpty())
                return fail(NoNumber);
            if (duplicatesChecked() && repository.isDuplicate(type->code, doc->partnerId, number, doc->id))
                return fail(DuplicateNumber);
        }
        refusal = fourEyesError(documentId);
        if (!refusal.isEmpty())
            return fail(refusal);
        postInTransaction(*doc, *type);
        tx.commit();
        return OpResult{documentId, {}};
    } catch (const DbError &e) {
        return fail(e.message);
    } catch (const std::overflow_error &) {
        return fail(TooLarge);
    }
}

void DocumentService::postInTransaction(const Document &doc, const DocType &type)
{
    QString problem = AnalyticsService{database, user}.missing(doc);
    if (problem.isEmpty())
        problem = CashAccountService{database, {}}.cashProblem(doc);
    if (problem.isEmpty())
        problem = SettlementService{database}.postingProblem(doc);
    if (problem.isEmpty())
        problem = ReceivablesService{database, user}.creditProblem(doc);
    if (!problem.isEmpty())
        throw DbError(problem);

    const VatService vat{database, user};
    vat.ensureEntries(doc.id);
    const QList<VatEntry> entries = vat.entries(doc.id);
    if (!entries.isEmpty()) {
        bool allPurchase = true;
        for (const VatEntry &entry : entries) {
            const std::optional<VatDeal> deal = vat.deal(entry.dealCode);
            if (deal && deal->side != QLatin1String("purchase"))
                allPurchase = false;
        }
        const QString period = vat.reportingPeriod(doc.date, allPurchase);
        if (period.isEmpty())
            throw DbError(QStringLiteral("ДДС за %1 е подаден в НАП. Документ за продажба или протокол с тази дата не "
                                         "може да се осчетоводи; отменете отбелязването от „ДДС › Справка-декларация“.")
                              .arg(doc.date.toString(QStringLiteral("MM.yyyy"))));
        if (period != entries.first().period)
            database.exec(QStringLiteral("UPDATE vat_entries SET period = ? WHERE document_id = ?"), {period, doc.id});
    }

    StockService{database, user}.applyStock(doc);

    QString number = doc.number;
    std::optional<qint64> sequence;
    if (type.isAuto()) {
        sequence = repository.takeNextNumber(type.code, repository.rangeOf(doc.id));
        number = paddedNumber(*sequence, type.padWidth);
    }
    repository.markPosted(doc.id, number, sequence, user);
    writeAudit(database, user, QStringLiteral("Осчетоводен документ %1").arg(postedReference(doc, number)),
               QStringLiteral("document"), doc.id);
}

DocumentService::BuiltLines DocumentService::buildLines(const DocumentInput &input, DocKind kind, bool negate) const
{
    static const PostingAccounts accounts;
    const Database &db = database;
    BuiltLines r;
    const auto rowError = [&r](qsizetype index, const QString &message) {
        r.error = QStringLiteral("Ред %1: %2").arg(QString::number(index + 1), message);
        return r;
    };

    r.docLines = input.lines;
    const QString kindKey = docKindKey(kind);
    const QString side = sideOf(kind);
    const VatService vat{db, user};

    const QString country =
        db.scalar(QStringLiteral("SELECT COALESCE(country, 'BG') FROM partners WHERE id = ?"), {input.partnerId})
            .toString();
    const bool cashVat = kind == DocKind::Sell && country == QLatin1String("BG")
        && CashVatService{db, user}.regime().covers(input.date)
        && !db.scalar(QStringLiteral("SELECT COALESCE(vat_number, '') FROM partners WHERE id = ?"), {input.partnerId})
                .toString()
                .isEmpty();
    const Decimal fxRate = input.extras.fxRate;

    QHash<QString, bool> noCredit;
    QHash<QString, Decimal> coefficient;
    for (qsizetype i = 0; i < r.docLines.size(); ++i) {
        DocLine &line = r.docLines[i];
        const ItemInfo item = itemInfo(db, line.itemId);
        if (line.itemId > 0 && !item.found)
            return rowError(i, QStringLiteral("няма такава стока или услуга."));
        if (item.found) {
            if (line.description.trimmed().isEmpty())
                line.description = item.name;
            if (line.unit.trimmed().isEmpty())
                line.unit = item.unit;
            if (line.price.micros == 0) {
                line.price = kind == DocKind::Sell ? item.salePrice : item.purchasePrice;
                if (input.extras.inCurrency() && fxRate.micros > 0)
                    line.price = Decimal{mulDivRound(line.price.micros, fxRate.micros, 1'000'000)};
            }
        }
        line.description = line.description.simplified();
        line.unit = line.unit.trimmed();
        if (line.account.isEmpty())
            line.account = defaultAccount(kind, item, input.posting.account);
        if (!accountExists(db, line.account, true))
            return rowError(i, QStringLiteral("няма активна сметка %1.").arg(line.account));

        if (line.dealCode.isEmpty()) {
            if (!input.deal.isEmpty()) {
                line.dealCode = input.deal;
            } else {
                line.dealCode = VatService::defaultDeal(kindKey, line.vatRate.micros, line.vatRate.micros != 0, country);
                if (cashVat && (line.dealCode == QLatin1String("20") || line.dealCode == QLatin1String("09")))
                    line.dealCode += QStringLiteral("К");
            }
        }
        const std::optional<VatDeal> deal = vat.deal(line.dealCode);
        if (!deal || !deal->active || deal->side != side)
            return rowError(i, QStringLiteral("изберете вид сделка по ЗДДС за този документ."));
        if (side == QLatin1String("sale"))
            line.vatRate = deal->rate.value_or(Decimal{0});
        noCredit.insert(deal->code, deal->noCredit);
        if (deal->purchaseVat == 13 && !coefficient.contains(deal->code)) {
            const int year = input.date.year();
            const std::optional<Decimal> c = PartialCreditService{db, user}.coefficient(year);
            if (!c)
                return rowError(i, QStringLiteral("за %1 г. няма коефициент за частичен данъчен кредит („ДДС › Още › "
                                                  "Частичен данъчен кредит“).")
                                       .arg(year));
            coefficient.insert(deal->code, *c);
        }
    }

    bool userChosen = !input.deal.isEmpty();
    for (const DocLine &line : input.lines)
        userChosen = userChosen || !line.dealCode.isEmpty();

    if (negate) {
        for (DocLine &line : r.docLines)
            line.quantity = Decimal{-line.quantity.micros};
    }

    const LineTotals totals = computeLines(r.docLines, input.extras.inCurrency() ? fxRate : Decimal{0});
    if (!totals.error.isEmpty()) {
        r.error = totals.error;
        return r;
    }
    if (!negate) {
        const bool anyBase =
            std::any_of(r.docLines.cbegin(), r.docLines.cend(), [](const DocLine &l) { return l.base.cents != 0; });
        if (totals.base.cents < 0 || !anyBase) {
            r.error = QStringLiteral("Стойността на документа трябва да е по-голяма от нула.");
            return r;
        }
    }

    const QString noCreditNote = QStringLiteral(" (с ДДС без право на данъчен кредит)");
    for (const DocLine &line : std::as_const(r.docLines)) {
        EntryLine entry;
        switch (kind) {
        case DocKind::Sell:
            entry = journalLine(accounts.customers, line.account, line.base, line.description);
            break;
        case DocKind::Buy: {
            Money amount = line.base;
            bool withVat = false;
            if (noCredit.value(line.dealCode)) {
                amount += line.vat;
                withVat = line.vat.cents != 0;
            } else if (coefficient.contains(line.dealCode)) {
                const Money lost =
                    line.vat - Money{mulDivRound(line.vat.cents, coefficient.value(line.dealCode).micros, 1'000'000)};
                amount += lost;
                withVat = lost.cents != 0;
            }
            entry = journalLine(line.account, accounts.suppliers, amount,
                                withVat ? line.description + noCreditNote : line.description);
            break;
        }
        default:
            entry = journalLine(line.account, accounts.suppliers, line.base, line.description);
            break;
        }
        if (entry.amount.cents == 0)
            continue;
        if (line.itemId > 0) {
            entry.quantity = line.quantity;
            entry.unit = line.unit;
            entry.itemId = line.itemId;
        }
        r.entryLines.append(entry);
    }

    QHash<QString, Money> deductible;
    for (const LineTotals::Group &group : totals.groups) {
        if (group.vat.cents == 0)
            continue;
        const QString label = vatLabel(group.vatRate);
        switch (kind) {
        case DocKind::Sell:
            r.entryLines.append(journalLine(accounts.customers, accounts.outputVat, group.vat, label));
            break;
        case DocKind::Buy:
            if (noCredit.value(group.dealCode))
                break;
            if (coefficient.contains(group.dealCode)) {
                Money part;
                for (const DocLine &line : std::as_const(r.docLines)) {
                    if (line.dealCode == group.dealCode && line.vatRate == group.vatRate)
                        part += Money{mulDivRound(line.vat.cents, coefficient.value(group.dealCode).micros, 1'000'000)};
                }
                deductible.insert(groupKey(group.dealCode, group.vatRate), part);
                if (part.cents != 0)
                    r.entryLines.append(journalLine(accounts.inputVat, accounts.suppliers, part, label));
            } else {
                r.entryLines.append(journalLine(accounts.inputVat, accounts.suppliers, group.vat, label));
            }
            break;
        default: {
            QString debit = accounts.inputVat;
            QString note = QStringLiteral("Самоначислен ") + label;
            if (noCredit.value(group.dealCode)) {
                for (const DocLine &line : std::as_const(r.docLines)) {
                    if (line.dealCode == group.dealCode && line.vatRate == group.vatRate)
                        debit = line.account;
                }
                note += QStringLiteral(" без право на данъчен кредит");
            }
            r.entryLines.append(journalLine(debit, accounts.outputVat, group.vat, note));
            break;
        }
        }
    }

    r.vatBase = totals.base;
    r.vatAmount = totals.vat;
    r.vatRate = totals.groups.isEmpty() ? Decimal{0} : totals.groups.first().vatRate;
    r.total = kind == DocKind::Vop ? totals.base : totals.base + totals.vat;
    r.fxBase = totals.fxBase;
    r.fxVat = totals.fxVat;

    const QString period = input.date.toString(QStringLiteral("yyyy-MM"));
    for (const LineTotals::Group &group : totals.groups) {
        VatEntry entry;
        entry.dealCode = group.dealCode;
        entry.base = group.base;
        entry.vat = group.vat;
        entry.rate = group.vatRate;
        entry.period = period;
        entry.userChosen = userChosen;
        const auto part = deductible.constFind(groupKey(group.dealCode, group.vatRate));
        if (part != deductible.constEnd())
            entry.deductible = *part;
        r.vatEntries.append(entry);
    }
    return r;
}

namespace {

const QString StornoType = QStringLiteral("СТ");
const QString CreditType = QStringLiteral("КИ");
const QString DebitType = QStringLiteral("ДИ");
const QString SalesInvoice = QStringLiteral("ФА");

const QString WhollyCredited = QStringLiteral("Към фактурата вече има кредитно известие или сторно.");
const QString WhollyReversed = QStringLiteral("Фактурата е сторнирана изцяло.");

// The posted sales invoice a note corrects; empty, or the refusal.
QString invoiceFor(const DocumentService &service, qint64 invoiceId, const QDate &date, const QString &onlySales,
                   const QString &reversed, std::optional<Document> &invoice)
{
    const QString refusal = loadFor(service, invoiceId, QStringLiteral("post"), invoice, onlySales);
    if (!refusal.isEmpty())
        return refusal;
    if (invoice->typeCode != SalesInvoice)
        return onlySales;
    if (!invoice->posted)
        return QStringLiteral("Фактурата не е осчетоводена.");
    if (invoice->hasStorno)
        return reversed;
    return service.checkDate(date);
}

QString monthText(const QDate &date)
{
    return date.toString(QStringLiteral("MM.yyyy"));
}

QString filedNote(const QDate &date)
{
    return QStringLiteral("ДДС за %1 е подаден в НАП. Издайте известието с дата в неподаден период.")
        .arg(monthText(date));
}

std::optional<Money> negated(const std::optional<Money> &amount)
{
    return amount ? std::optional<Money>(-*amount) : std::nullopt;
}

} // namespace

void DocumentService::copyVatEntries(qint64 sourceId, qint64 targetId, const QDate &date, bool negate) const
{
    const VatService vat{database, user};
    QList<VatEntry> entries = vat.entries(sourceId);
    for (VatEntry &entry : entries) {
        entry.period = date.toString(QStringLiteral("yyyy-MM"));
        if (negate) {
            entry.base = -entry.base;
            entry.vat = -entry.vat;
        }
    }
    vat.setEntries(targetId, entries);
}

OpResult DocumentService::storno(qint64 documentId, const QDate &date)
{
    try {
        // The write lock first: no second reversal can slip in between the checks and the insert.
        Transaction tx(database, Transaction::Begin::Immediate);
        std::optional<Document> source;
        QString refusal = loadFor(*this, documentId, QStringLiteral("post"), source);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!source->posted)
            return fail(QStringLiteral("Само осчетоводен документ може да бъде сторниран. Черновата може да се изтрие."));
        if (source->stornoOf > 0)
            return fail(QStringLiteral("Сторно документ не може да бъде сторниран."));
        if (source->hasStorno)
            return fail(QStringLiteral("Документът вече е сторниран."));
        refusal = checkDate(date);
        if (!refusal.isEmpty())
            return fail(refusal);
        refusal = SettlementService{database}.reversalProblem(source->id);
        if (!refusal.isEmpty())
            return fail(refusal);

        const bool reverse = setting(database, QStringLiteral("storno_reverse")) == QLatin1String("1");
        Document doc;
        doc.typeCode = StornoType;
        doc.kind = source->kind;
        doc.number = source->number;
        doc.partnerId = source->partnerId;
        doc.partnerName = source->partnerName;
        doc.date = date;
        doc.basis = QStringLiteral("Сторно на %1 %2").arg(source->typeCode, source->number);
        doc.stornoOf = source->id;
        doc.paid = true;
        doc.vatBase = negated(source->vatBase);
        doc.vatAmount = negated(source->vatAmount);
        doc.vatRate = source->vatRate;
        doc.lines = reverse ? reverseLines(source->lines) : stornoLines(source->lines);

        doc.id = repository.insertDraft(doc);
        copyVatEntries(source->id, doc.id, date, true);
        StockService{database, user}.reverseStock(source->id, doc.id, date);
        const VatService vat{database, user};
        if (!vat.entries(doc.id).isEmpty() && vat.isFiled(date.year(), date.month()))
            return fail(QStringLiteral("ДДС за %1 е подаден в НАП. Сторнирайте с дата в неподаден период.")
                            .arg(monthText(date)));
        repository.markPosted(doc.id, source->number, std::nullopt, user);
        writeAudit(database, user,
                   QStringLiteral("Сторниран документ %1 %2")
                       .arg(source->reference(),
                            reverse ? QStringLiteral("с обратна статия") : QStringLiteral("с червено сторно")),
                   QStringLiteral("document"), doc.id);
        tx.commit();
        return OpResult{doc.id, {}};
    } catch (const DbError &e) {
        return fail(e.message);
    } catch (const std::overflow_error &) {
        return fail(TooLarge);
    }
}

OpResult DocumentService::creditNote(qint64 invoiceId, const QDate &date)
{
    const QString onlySales = QStringLiteral("Кредитно известие се издава само към фактура за продажба.");
    try {
        Transaction tx(database, Transaction::Begin::Immediate);
        std::optional<Document> invoice;
        QString refusal = invoiceFor(*this, invoiceId, date, onlySales, WhollyCredited, invoice);
        if (refusal.isEmpty())
            refusal = SettlementService{database}.reversalProblem(invoiceId);
        if (!refusal.isEmpty())
            return fail(refusal);
        const std::optional<DocType> type = repository.docType(CreditType);
        if (!type)
            return fail(QStringLiteral("Липсва вид документ „Кредитно известие“."));

        Document doc;
        doc.typeCode = CreditType;
        doc.kind = DocKind::Sell;
        doc.date = date;
        doc.partnerId = invoice->partnerId;
        doc.partnerName = invoice->partnerName;
        doc.basis = QStringLiteral("Кредитно известие към ф-ра %1 от %2")
                        .arg(invoice->number, invoice->date.toString(QStringLiteral("dd.MM.yyyy")));
        doc.stornoOf = invoice->id;
        doc.vatBase = -invoice->vatBase.value_or(Money{});
        doc.vatAmount = -invoice->vatAmount.value_or(Money{});
        doc.vatRate = invoice->vatRate;
        doc.lines = stornoLines(invoice->lines);
        for (EntryLine &line : doc.lines)
            line.note.replace(QStringLiteral("Сторно: "), QStringLiteral("Кредитно известие: "));

        doc.id = repository.insertDraft(doc);
        copyVatEntries(invoice->id, doc.id, date, true);
        StockService{database, user}.reverseStock(invoice->id, doc.id, date);
        if (VatService{database, user}.isFiled(date.year(), date.month()))
            return fail(filedNote(date));
        const qint64 sequence = repository.takeNextNumber(CreditType, 0);
        const QString number = paddedNumber(sequence, type->padWidth);
        repository.markPosted(doc.id, number, sequence, user);
        writeAudit(database, user,
                   QStringLiteral("Издадено %1 към %2").arg(postedReference(doc, number), invoice->reference()),
                   QStringLiteral("document"), doc.id);
        tx.commit();
        return OpResult{doc.id, {}};
    } catch (const DbError &e) {
        return fail(e.message);
    } catch (const std::overflow_error &) {
        return fail(TooLarge);
    }
}

OpResult DocumentService::clone(qint64 documentId, const QDate &date)
{
    try {
        std::optional<Document> source;
        QString refusal = loadFor(*this, documentId, QStringLiteral("enter"), source);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (source->stornoOf > 0)
            return fail(QStringLiteral("Сторно документ или кредитно известие не може да бъде клониран."));
        refusal = checkDate(date);
        if (!refusal.isEmpty())
            return fail(refusal);
        QDate due;
        if (source->dueDate.isValid() && source->date.isValid())
            due = date.addDays(source->date.daysTo(source->dueDate));
        DocExtras extras = repository.loadExtras(source->id);
        extras.taxEventDate = QDate();

        if (source->docLines.isEmpty()) {
            Transaction tx(database, Transaction::Begin::Immediate);
            Document doc;
            doc.typeCode = source->typeCode;
            doc.kind = source->kind;
            doc.date = date;
            doc.dueDate = due;
            doc.partnerId = source->partnerId;
            doc.partnerName = source->partnerName;
            doc.basis = source->basis;
            doc.vatBase = source->vatBase;
            doc.vatAmount = source->vatAmount;
            doc.vatRate = source->vatRate;
            doc.lines = source->lines;
            doc.id = repository.insertDraft(doc);
            extras.relatedDocId = 0;
            extras.noteReason.clear();
            repository.saveExtras(doc.id, extras);
            copyVatEntries(source->id, doc.id, date, false);
            stampCreator(doc.id);
            writeAudit(database, user, QStringLiteral("Клониран %1 като чернова").arg(source->reference()),
                       QStringLiteral("document"), doc.id);
            tx.commit();
            return OpResult{doc.id, {}};
        }

        DocumentInput input;
        input.typeCode = source->typeCode;
        input.date = date;
        input.partnerId = source->partnerId;
        if (source->partnerId <= 0)
            input.partnerLabel = source->partnerName;
        input.basis = source->basis;
        input.dueDate = due;
        input.lines = source->docLines;
        input.extras = extras;
        const std::optional<DocType> type = repository.docType(source->typeCode);
        const bool placeholder = type && !type->isAuto();
        if (placeholder)
            input.number = QStringLiteral("(копие)");
        // The placeholder number goes in the same transaction as the draft.
        Transaction tx(database, Transaction::Begin::Immediate);
        const OpResult saved = save(input, false);
        if (!saved.ok())
            return saved;
        if (placeholder)
            database.exec(QStringLiteral("UPDATE documents SET number = NULL WHERE id = ? AND status = 'draft'"),
                          {saved.id});
        tx.commit();
        return saved;
    } catch (const DbError &e) {
        return fail(e.message);
    } catch (const std::overflow_error &) {
        return fail(TooLarge);
    }
}

Money DocumentService::invoiceBalance(qint64 invoiceId) const
{
    return Money{database
                     .scalar(QStringLiteral("SELECT COALESCE(SUM(COALESCE(vat_base_cents, 0) + COALESCE(vat_amount_cents, "
                                            "0)), 0) FROM documents WHERE status = 'posted' AND (id = ? OR "
                                            "related_doc_id = ? OR (storno_of = ? AND type_code = 'КИ'))"),
                             {invoiceId, invoiceId, invoiceId})
                     .toLongLong()};
}

OpResult DocumentService::creditNoteLines(qint64 invoiceId, const QDate &date, const QList<DocLine> &lines,
                                          const QString &reason)
{
    return noteLines(CreditType, invoiceId, date, lines, reason);
}

OpResult DocumentService::debitNoteLines(qint64 invoiceId, const QDate &date, const QList<DocLine> &lines,
                                         const QString &reason)
{
    return noteLines(DebitType, invoiceId, date, lines, reason);
}

namespace {

// Takes back into stock the goods a credit note returns, with a red reversal of their cost of sales.
void returnGoods(const DocumentService &service, const Document &note, qint64 invoiceId)
{
    int lineNo = int(note.lines.size());
    for (const DocLine &line : note.docLines) {
        const ItemInfo item = itemInfo(service.database, line.itemId);
        const qint64 returned = roundedDivide(-line.quantity.micros, 1000);
        if (!item.found || !item.goods || returned < 1)
            continue;
        QSqlQuery q = service.database.exec(
            QStringLiteral("SELECT COALESCE(SUM(-qty_milli), 0), COALESCE(SUM(-value_cents), 0) FROM stock_moves m "
                           "WHERE m.item_id = ? AND (m.document_id = ? OR m.document_id IN (SELECT id FROM documents "
                           "WHERE related_doc_id = ? AND status = 'posted'))"),
            {line.itemId, invoiceId, invoiceId});
        q.next();
        const qint64 issued = q.value(0).toLongLong();
        const qint64 issuedValue = q.value(1).toLongLong();
        if (issued < 1)
            continue;
        const QString what = QStringLiteral("%1 %2 %3").arg(StockService::formatQty(returned), item.unit, item.name);
        if (issued < returned)
            throw DbError(QStringLiteral("Връщат се %1, а с фактурата са изписани %2.")
                              .arg(what, StockService::formatQty(issued)));
        const qint64 value = issued == returned ? issuedValue : mulDivRound(issuedValue, returned, issued);
        if (value != 0) {
            service.database.exec(
                QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note, "
                               "quantity_micros, unit, item_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {note.id, ++lineNo, line.account, item.stockAccount, -value,
                 QStringLiteral("Отчетна стойност на върнатите: %1").arg(what), line.quantity.micros, item.unit,
                 line.itemId});
        }
        service.database.exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, "
                                             "value_cents, note) VALUES (?, ?, ?, ?, ?, 'Върната стока')"),
                              {line.itemId, note.id, isoDate(note.date), returned, value});
    }
}

} // namespace

OpResult DocumentService::noteLines(const QString &typeCode, qint64 invoiceId, const QDate &date,
                                    const QList<DocLine> &lines, const QString &reason)
{
    const bool credit = typeCode == CreditType;
    const QString typeName = credit ? QStringLiteral("Кредитно известие") : QStringLiteral("Дебитно известие");
    const QString onlySales = QStringLiteral("%1 се издава към фактура за продажба.").arg(typeName);
    try {
        // The write lock first: the balance checked below stays what it is until the note is posted.
        Transaction tx(database, Transaction::Begin::Immediate);
        std::optional<Document> invoice;
        const QString refusal = invoiceFor(*this, invoiceId, date, onlySales, WhollyReversed, invoice);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (date < invoice->date)
            return fail(QStringLiteral("Известието не може да е с дата преди фактурата."));
        const QString why = reason.simplified();
        if (why.isEmpty())
            return fail(QStringLiteral("Въведете основанието за издаване на известието."));
        const std::optional<DocType> type = repository.docType(typeCode);
        if (!type)
            return fail(QStringLiteral("Липсва вид документ „%1“.").arg(typeName));
        const VatService vat{database, user};
        if (vat.isFiled(date.year(), date.month()))
            return fail(filedNote(date));

        // The chosen lines take what they lack from the invoice.
        QString fallbackDeal;
        if (invoice->docLines.isEmpty()) {
            const QList<VatEntry> entries = vat.entries(invoice->id);
            if (!entries.isEmpty())
                fallbackDeal = entries.first().dealCode;
        }
        const auto invoiceLineOf = [&](qint64 itemId) -> const DocLine * {
            const DocLine *found = nullptr;
            if (itemId > 0) {
                for (const DocLine &l : invoice->docLines) {
                    if (l.itemId == itemId)
                        found = &l;
                }
            }
            return found;
        };
        DocumentInput input;
        input.typeCode = typeCode;
        input.date = date;
        input.partnerId = invoice->partnerId;
        input.extras.currency = invoice->extras.currency;
        input.extras.fxRate = invoice->extras.fxRate;
        input.lines = lines;
        for (DocLine &line : input.lines) {
            const DocLine *source = invoiceLineOf(line.itemId);
            if (line.dealCode.isEmpty())
                line.dealCode = fallbackDeal;
            if (line.dealCode.isEmpty() && source)
                line.dealCode = source->dealCode;
            if (line.account.isEmpty() && source)
                line.account = source->account;
            if (line.account.isEmpty() && invoice->docLines.isEmpty() && !invoice->lines.isEmpty())
                line.account = invoice->lines.first().credit;
        }

        const BuiltLines built = buildLines(input, DocKind::Sell, credit);
        if (!built.error.isEmpty())
            return fail(built.error);
        const Money total = built.vatBase.value_or(Money{}) + built.vatAmount.value_or(Money{});
        if (credit) {
            const Money balance = invoiceBalance(invoice->id);
            if (balance < -total)
                return fail(QStringLiteral("Известието е за %1 EUR, а от фактурата остават %2 EUR.")
                                .arg((-total).toString(), balance.toString()));
        }

        Document note;
        note.typeCode = type->code;
        note.kind = DocKind::Sell;
        note.date = date;
        note.partnerId = invoice->partnerId;
        note.partnerName = invoice->partnerName;
        note.basis = QStringLiteral("%1 към ф-ра %2 от %3")
                         .arg(typeName, invoice->number, invoice->date.toString(QStringLiteral("dd.MM.yyyy")));
        if (!credit) {
            const qint64 days = invoice->dueDate.isValid() ? invoice->date.daysTo(invoice->dueDate) : 30;
            note.dueDate = date.addDays(days);
        }
        note.vatBase = built.vatBase;
        note.vatAmount = built.vatAmount;
        note.vatRate = built.vatRate;
        note.lines = built.entryLines;
        note.docLines = built.docLines;
        note.extras.relatedDocId = invoice->id;
        note.extras.noteReason = why;
        if (invoice->extras.inCurrency()) {
            note.extras.currency = invoice->extras.currency;
            note.extras.fxRate = invoice->extras.fxRate;
            note.extras.fxBase = built.fxBase;
            note.extras.fxVat = built.fxVat;
            markCurrency(note);
        }

        note.id = repository.insertDraft(note);
        repository.replaceDocLines(note.id, note.docLines);
        repository.saveExtras(note.id, note.extras);
        stampCreator(note.id);
        vat.setEntries(note.id, built.vatEntries);
        if (credit)
            returnGoods(*this, note, invoice->id);
        const qint64 sequence = repository.takeNextNumber(type->code, repository.rangeOf(invoice->id));
        const QString number = paddedNumber(sequence, type->padWidth);
        repository.markPosted(note.id, number, sequence, user);
        writeAudit(database, user,
                   QStringLiteral("Издадено %1 към %2 за %3 EUR: %4")
                       .arg(postedReference(note, number), invoice->reference(), total.toString(), why),
                   QStringLiteral("document"), note.id);
        tx.commit();
        return OpResult{note.id, {}};
    } catch (const DbError &e) {
        return fail(e.message);
    } catch (const std::overflow_error &) {
        return fail(TooLarge);
    }
}

OpResult DocumentService::deleteDraft(qint64 documentId)
{
    try {
        Transaction tx(database, Transaction::Begin::Immediate);
        std::optional<Document> doc;
        const QString refusal = loadDraftFor(*this, documentId, QStringLiteral("delete"), doc,
                                             QStringLiteral("Осчетоводен документ не може да бъде изтрит. Сторнирайте го."));
        if (!refusal.isEmpty())
            return fail(refusal);
        repository.deleteDraft(documentId);
        writeAudit(database, user, QStringLiteral("Изтрита чернова %1").arg(doc->reference()),
                   QStringLiteral("document"), documentId);
        tx.commit();
        return OpResult{documentId, {}};
    } catch (const DbError &e) {
        return fail(e.message);
    }
}

OpResult DocumentService::setPaid(qint64 documentId, bool paid)
{
    try {
        Transaction tx(database, Transaction::Begin::Immediate);
        std::optional<Document> doc;
        const QString refusal = loadFor(*this, documentId, QStringLiteral("enter"), doc);
        if (!refusal.isEmpty())
            return fail(refusal);
        repository.setPaid(documentId, paid);
        writeAudit(database, user,
                   QStringLiteral("%1 %2").arg(paid ? QStringLiteral("Отбелязан като платен")
                                                    : QStringLiteral("Отбелязан като неплатен"),
                                               doc->reference()),
                   QStringLiteral("document"), documentId);
        tx.commit();
        return OpResult{documentId, {}};
    } catch (const DbError &e) {
        return fail(e.message);
    }
}

} // namespace tuvel
