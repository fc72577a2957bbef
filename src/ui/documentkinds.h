#pragma once

// The kinds of document the new-document form enters, and what it does differently for each: the document kinds of
// the kinds' table (core/dockinds.h) that the window enters, and the trade documents. `DocKinds` hands their keys
// and the window's list of kinds to QML.

#include "core/dockinds.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tuvel {

// What the form does differently for one kind of document.
struct DocumentKindTraits : DocumentEntry {
    QString kind{};
    QStringList typeCodes{}; // the types the form writes for the kind; the first is the default
    bool invoice = false;    // partner, VAT deal, currency and goods lines
    bool sale = false;
};

// The traits of a kind the window enters ("sell", "buy", "vop", "bank", "cash", "order") or of a trade kind
// ("quote", "proforma", "sales_order", "purchase_order"); null for a kind the form does not enter.
const DocumentKindTraits *documentKindTraits(const QString &kind);

// The window's kinds in the order of the table, as QML lists them: {key, label}.
QVariantList enteredKinds();

} // namespace tuvel

// The kinds' keys for QML, which names a kind only through these: `DocKinds.sell`, …, `DocKinds.quote`, and the
// window's choice of kinds, `DocKinds.entered`.
class DocKindsForQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DocKinds)
    QML_SINGLETON
    Q_PROPERTY(QString sell READ sell CONSTANT)
    Q_PROPERTY(QString buy READ buy CONSTANT)
    Q_PROPERTY(QString vop READ vop CONSTANT)
    Q_PROPERTY(QString bank READ bank CONSTANT)
    Q_PROPERTY(QString cash READ cash CONSTANT)
    Q_PROPERTY(QString order READ order CONSTANT)
    Q_PROPERTY(QString quote READ quote CONSTANT)
    Q_PROPERTY(QString proforma READ proforma CONSTANT)
    Q_PROPERTY(QString salesOrder READ salesOrder CONSTANT)
    Q_PROPERTY(QString purchaseOrder READ purchaseOrder CONSTANT)
    Q_PROPERTY(QVariantList entered READ entered CONSTANT)

public:
    using QObject::QObject;

    static QString sell();
    static QString buy();
    static QString vop();
    static QString bank();
    static QString cash();
    static QString order();
    static QString quote();
    static QString proforma();
    static QString salesOrder();
    static QString purchaseOrder();
    static QVariantList entered() { return tuvel::enteredKinds(); }
};
