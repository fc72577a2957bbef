#pragma once

// The closed sets of the fixed assets: their kinds, depreciation methods, reasons of disposal and events.
// Like every closed set's, their codes are defined once, in assetsets.cpp (see core/doctypes.h).

#include <QString>
#include <QStringList>

namespace tuvel {

// The kinds of `fixed_assets.kind`.
namespace assetkind {
extern const QString Tangible;
extern const QString Intangible;
extern const QString Construction;
extern const QString RightOfUse;

// The kind's title; the tangible asset's for any other code.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace assetkind

// The depreciation methods of `fixed_assets.method`.
namespace assetmethod {
extern const QString Linear;
extern const QString Declining;
extern const QString Units;
// Not depreciated in either book (land): its rates are 0.
extern const QString None;

// The method's title; the linear one's for any other code.
QString title(const QString &method);
} // namespace assetmethod

// The reasons of a disposal (`fixed_assets.disposal_kind`).
namespace assetdisposal {
extern const QString Sale;
extern const QString Loss;
extern const QString Scrap;

// The reason in lower case; empty for any other code.
QString title(const QString &reason);
} // namespace assetdisposal

// The kinds of `asset_events.kind`.
namespace assetevent {
extern const QString Improvement;
extern const QString Revaluation;
extern const QString Impairment;
extern const QString Commission;
extern const QString Transfer;
extern const QString Disposal;
extern const QString Suspension;

// The event's title; the suspension's for any other code.
QString title(const QString &kind);
// The condition that an event changes the asset's cost (an improvement, a revaluation, an impairment), on the kind
// column of the alias. The codes are constants of ours, without quotes.
QString changesCost(const QString &alias = {});
// The condition that an event counts in the register, on the document column of the alias: one without a document
// at once, one with a document once that is posted. A draft's event counts for nothing.
QString standing(const QString &alias = {});
} // namespace assetevent

} // namespace tuvel
