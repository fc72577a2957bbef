#pragma once

// The model behind the new-document dialog: every field of one document while the user enters or changes it,
// its defaults and rules, the choice lists, the preview of the journal lines and the save.

#include "core/doctypes.h"
#include "services/documents.h"
#include "ui/invoicelinesmodel.h"
#include "ui/linegridmodel.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tuvel {
struct DocumentKindTraits;
}

class DocumentForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind NOTIFY kindChanged)
    // A number to QML, as its JavaScript reads it anyway; row ids stay far below 2^53.
    Q_PROPERTY(double editId READ qmlEditId NOTIFY kindChanged)
    Q_PROPERTY(QString title READ title NOTIFY kindChanged)
    Q_PROPERTY(bool multi READ multi WRITE setMulti NOTIFY multiChanged)
    Q_PROPERTY(LineGridModel *grid READ grid CONSTANT)
    Q_PROPERTY(bool byLines READ byLines WRITE setByLines NOTIFY multiChanged)
    Q_PROPERTY(InvoiceLinesModel *invoiceLines READ invoiceLines CONSTANT)
    Q_PROPERTY(bool isTrade READ isTrade NOTIFY kindChanged)
    // A number to QML, as its JavaScript reads it anyway; row ids stay far below 2^53.
    Q_PROPERTY(double tradeId READ qmlTradeId NOTIFY kindChanged)
    // A trade document with a delivery or an invoice: its date, partner and lines are shown but not changed.
    Q_PROPERTY(bool tradeFixed READ tradeFixed NOTIFY kindChanged)
    Q_PROPERTY(QString validUntil READ validUntil WRITE setValidUntil NOTIFY fieldsChanged)
    Q_PROPERTY(QString tradeBase READ tradeBase NOTIFY previewChanged)
    Q_PROPERTY(QString tradeVat READ tradeVat NOTIFY previewChanged)
    Q_PROPERTY(QString taxEventDate READ taxEventDate WRITE setTaxEventDate NOTIFY fieldsChanged)
    Q_PROPERTY(QString paymentMethod READ paymentMethod WRITE setPaymentMethod NOTIFY fieldsChanged)
    Q_PROPERTY(QString vatBasis READ vatBasis WRITE setVatBasis NOTIFY fieldsChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY fieldsChanged)
    Q_PROPERTY(QString fxRate READ fxRate WRITE setFxRate NOTIFY fieldsChanged)
    Q_PROPERTY(QVariantList currencyOptions READ currencyOptions NOTIFY optionsChanged)
    Q_PROPERTY(QString fxTotal READ fxTotal NOTIFY previewChanged)
    Q_PROPERTY(QString date READ date WRITE setDate NOTIFY fieldsChanged)
    Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY fieldsChanged)
    Q_PROPERTY(int partnerId READ partnerId WRITE setPartnerId NOTIFY fieldsChanged)
    Q_PROPERTY(QString basis READ basis WRITE setBasis NOTIFY fieldsChanged)
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY fieldsChanged)
    Q_PROPERTY(QString base READ base WRITE setBase NOTIFY fieldsChanged)
    Q_PROPERTY(QString rate READ rate WRITE setRate NOTIFY fieldsChanged)
    Q_PROPERTY(QString debit READ debit WRITE setDebit NOTIFY fieldsChanged)
    Q_PROPERTY(QString credit READ credit WRITE setCredit NOTIFY fieldsChanged)
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY fieldsChanged)
    Q_PROPERTY(QString info READ info WRITE setInfo NOTIFY fieldsChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString settleKey READ settleKey WRITE setSettleKey NOTIFY fieldsChanged)
    Q_PROPERTY(QVariantList ranges READ ranges NOTIFY previewChanged)
    Q_PROPERTY(QString rangeId READ rangeId WRITE setRangeId NOTIFY fieldsChanged)
    Q_PROPERTY(QVariantList deals READ deals NOTIFY kindChanged)
    Q_PROPERTY(QString deal READ deal WRITE setDeal NOTIFY fieldsChanged)
    Q_PROPERTY(QVariantList analytics READ analytics NOTIFY analyticsChanged)
    Q_PROPERTY(bool showSettle READ showSettle NOTIFY previewChanged)
    Q_PROPERTY(QVariantList settleOptions READ settleOptions NOTIFY previewChanged)
    Q_PROPERTY(QString warning READ warning NOTIFY previewChanged)
    Q_PROPERTY(bool isInvoice READ isInvoice NOTIFY kindChanged)
    // A sale or a trade document of the sales: its partner is a customer.
    Q_PROPERTY(bool isSale READ isSale NOTIFY kindChanged)
    Q_PROPERTY(bool showRate READ showRate NOTIFY kindChanged)
    Q_PROPERTY(QString typeCode READ typeCode NOTIFY previewChanged)
    Q_PROPERTY(bool numberEditable READ numberEditable NOTIFY previewChanged)
    Q_PROPERTY(QString numberHint READ numberHint NOTIFY previewChanged)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY previewChanged)
    Q_PROPERTY(QString total READ total NOTIFY previewChanged)
    // The VAT ledgers and columns the document goes to: of the deals it takes, else of its kind.
    Q_PROPERTY(QString ledgerHint READ ledgerHint NOTIFY previewChanged)
    Q_PROPERTY(QVariantList partnerOptions READ partnerOptions NOTIFY optionsChanged)
    Q_PROPERTY(QVariantList accountOptions READ accountOptions NOTIFY kindChanged)
    Q_PROPERTY(QVariantList allAccounts READ allAccounts NOTIFY optionsChanged)
    // Whether the fields or lines differ from what the form was reset to or loaded with.
    Q_PROPERTY(bool edited READ edited NOTIFY editedChanged)

public:
    explicit DocumentForm(QObject *parent = nullptr);

    QString kind() const { return kind_; }
    qint64 editId() const { return editId_; }
    double qmlEditId() const { return static_cast<double>(editId()); }
    QString title() const;
    bool multi() const { return multi_; }
    void setMulti(bool on);
    LineGridModel *grid() const { return grid_; }
    bool byLines() const { return byLines_; }
    void setByLines(bool on);
    InvoiceLinesModel *invoiceLines() const { return invoiceLines_; }
    bool isTrade() const;
    qint64 tradeId() const { return tradeId_; }
    double qmlTradeId() const { return static_cast<double>(tradeId()); }
    bool tradeFixed() const { return tradeFixed_; }
    QString validUntil() const { return validUntil_; }
    void setValidUntil(const QString &v) { write(validUntil_, v); }
    QString tradeBase() const { return tradeBase_; }
    QString tradeVat() const { return tradeVat_; }
    QString taxEventDate() const { return taxEventDate_; }
    void setTaxEventDate(const QString &v);
    QString paymentMethod() const { return paymentMethod_; }
    void setPaymentMethod(const QString &v) { write(paymentMethod_, v); }
    QString vatBasis() const { return vatBasis_; }
    void setVatBasis(const QString &v) { write(vatBasis_, v); }
    // "EUR" while the stored currency is empty.
    QString currency() const;
    QString fxRate() const { return fxRate_; }
    // Written from the interface: a rate typed by hand stays when the dates change.
    void setFxRate(const QString &v)
    {
        fxRateTyped_ = fxRateTyped_ || v != fxRate_;
        write(fxRate_, v);
    }
    QVariantList currencyOptions() const { return currencyOptions_; }
    QString fxTotal() const { return fxTotal_; }
    QString date() const { return date_; }
    void setDate(const QString &v);
    QString number() const { return number_; }
    void setNumber(const QString &v) { write(number_, v); }
    int partnerId() const { return partnerId_; }
    void setPartnerId(int v);
    QString basis() const { return basis_; }
    void setBasis(const QString &v) { write(basis_, v); }
    QString account() const { return account_; }
    // Written from the interface: what the user chose, which no rule or advice replaces.
    void setAccount(const QString &v)
    {
        accountTyped_ = accountTyped_ || v != account_;
        write(account_, v);
    }
    QString base() const { return base_; }
    void setBase(const QString &v) { write(base_, v); }
    QString rate() const { return rate_; }
    void setRate(const QString &v)
    {
        rateTyped_ = rateTyped_ || v != rate_;
        write(rate_, v);
    }
    QString debit() const { return debit_; }
    void setDebit(const QString &v) { write(debit_, v); }
    QString credit() const { return credit_; }
    void setCredit(const QString &v) { write(credit_, v); }
    QString amount() const { return amount_; }
    void setAmount(const QString &v) { write(amount_, v); }
    QString info() const { return info_; }
    void setInfo(const QString &v) { write(info_, v); }
    QString error() const { return error_; }
    QString settleKey() const { return settleKey_; }
    void setSettleKey(const QString &v) { write(settleKey_, v); }
    QVariantList ranges() const;
    QString rangeId() const { return rangeId_; }
    void setRangeId(const QString &v) { write(rangeId_, v); }
    // "Автоматично", then the active deals of the kind's side; a deal of its own form only while the document has it.
    QVariantList deals() const;
    QString deal() const { return deal_; }
    void setDeal(const QString &v) { write(deal_, v); }
    QVariantList analytics() const { return analytics_; }
    bool showSettle() const { return !settleOptions_.isEmpty(); }
    QVariantList settleOptions() const { return settleOptions_; }
    QString warning() const { return warning_; }
    bool isInvoice() const;
    bool isSale() const;
    bool showRate() const;
    QString typeCode() const;
    bool numberEditable() const;
    QString numberHint() const;
    QVariantList lines() const { return lines_; }
    QString total() const { return total_; }
    QString ledgerHint() const;
    QVariantList partnerOptions() const { return partnerOptions_; }
    QVariantList accountOptions() const;
    QVariantList allAccounts() const { return allAccounts_; }
    bool edited() const { return edited_; }

    // Whether the user may enter a document of the kind (of the type, when given): else the refusal is shown, naming
    // the right, before the form shows the kind.
    Q_INVOKABLE bool mayEnter(const QString &kind, const QString &typeCode = QString());
    Q_INVOKABLE bool loadTrade(qint64 id);
    Q_INVOKABLE bool load(qint64 id);
    Q_INVOKABLE void pickCurrency(const QString &code);
    Q_INVOKABLE void setAnalytic(const QString &key, const QString &value);
    Q_INVOKABLE void pickDeal(const QString &code);
    Q_INVOKABLE bool applyPartnerRule();
    Q_INVOKABLE bool applyBasisRule();
    Q_INVOKABLE void pickSettlement(const QString &key);
    Q_INVOKABLE void reset(const QString &kind, const QVariantMap &preset);
    Q_INVOKABLE void reset(const QString &kind) { reset(kind, QVariantMap()); }
    Q_INVOKABLE qint64 save(bool post);

    // The document service's input built from the fields; changes nothing.
    tuvel::DocumentInput input() const;
    // Reloads the partners, currencies, accounts and money accounts of the open company.
    void loadOptions();

signals:
    void kindChanged();
    void fieldsChanged();
    void errorChanged();
    void previewChanged();
    void optionsChanged();
    void analyticsChanged();
    void multiChanged();
    void editedChanged();
    void saved(qint64 id, const QString &message);
    void tradeSaved(qint64 id, const QString &message);

private:
    void write(QString &field, const QString &value);
    // The currency's rate of the day the tax becomes chargeable, unless one was typed or stored; the lines' rates
    // still as proposed follow that day too.
    void proposeRate();
    // Marks the one line's rate as proposed where it is its currency's rate of the rate day (a loaded line's).
    void markProposedRate();
    // The day the rates are taken on: the tax event's of an invoice by goods lines when it has one, else the
    // document's date, else the working date.
    QDate rateDay() const;
    void setError(const QString &text);
    // What the user can change, as one text; the lines are compared by their models.
    QString fieldState() const;
    // What the form holds now becomes what it was reset to or loaded with.
    void markUnedited();
    void updateEdited();
    void updatePreview();
    void updateTradePreview();
    qint64 saveTrade(const tuvel::Database &db);
    int partnerByRole(const QString &role) const;
    bool applyRuleSilently();
    bool dropAdvice();
    void keepUnadvised();
    QString moneyAccount(const QString &preset) const;
    // The features of the account the save opens; none when it opens none.
    analyticfields::Planned plannedFeatures() const;

    QString kind_ = tuvel::dockind::Order;
    const tuvel::DocumentKindTraits *traits_ = nullptr; // of kind_
    qint64 editId_ = 0;
    bool multi_ = false;
    LineGridModel *grid_ = nullptr;
    bool byLines_ = false;
    InvoiceLinesModel *invoiceLines_ = nullptr;
    qint64 tradeId_ = 0;
    bool tradeFixed_ = false;
    QString validUntil_;
    QString tradeBase_;
    QString tradeVat_;
    QString taxEventDate_;
    QString paymentMethod_;
    QString vatBasis_;
    QString currency_;
    QString fxRate_;
    QVariantList currencyOptions_;
    QString fxTotal_;
    QString date_;
    QString number_;
    int partnerId_ = 0;
    QString basis_;
    QString account_;
    bool accountTyped_ = false; // the account and the rate were chosen by the user or stored with the document
    bool rateTyped_ = false;
    bool fxRateTyped_ = false; // the currency's rate was typed by the user or stored with the document
    // What an applied advice replaced, put back when the partner changes; empty text: no advice applied.
    struct Unadvised {
        QString account, rate, basis;
        QString text, basisGiven; // the advice's info line, and the basis it filled in
    } unadvised_;
    QString base_;
    QString rate_ = QStringLiteral("20");
    QString debit_;
    QString credit_;
    QString amount_;
    QString info_;
    QString error_;
    QString uneditedState_;
    bool edited_ = false;
    QString settleKey_;
    // The one field's row of a loaded draft: saved again to the same item, it keeps the day its money moved.
    tuvel::SettlementInput loadedSettlement_;
    // The settlement rows of a loaded draft of several lines, or of rows one field cannot show (a statement's movement
    // paying several items or above one): saved again as they were.
    QList<tuvel::SettlementInput> keptSettlements_;
    QString rangeId_ = QStringLiteral("0");
    QString deal_;
    QVariantList analytics_;
    QVariantList settleOptions_;
    QString warning_;
    QString ledgerHint_; // of the deals the preview found; empty: the kind's
    QVariantList lines_;
    QString total_;
    QVariantList partnerOptions_;
    QVariantList allAccounts_;

    QString presetType_;
    bool opensAccountable_ = false; // the preset names 422, which the chart lacks: the first save opens it
    QHash<QString, QString> analyticValues_;
    QString analyticsSignature_;
    QHash<QString, QString> accountNames_;
    QSet<QString> cashRegisterAccounts_;
    QHash<QString, QString> moneyAccountNames_;
    QString defaultBankAccount_;
    QString defaultCashAccount_;
    qint64 nextNumber_ = 0;
    int numberWidth_ = 0;
};
