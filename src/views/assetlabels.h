#pragma once

// The sheet of sticky labels for the fixed assets in use: company, asset, inventory number and an Interleaved 2 of 5
// barcode of the asset's label number, 24 labels of 70 × 37 mm on an A4 page.

#include <QString>

namespace tuvel {
class Database;
}

namespace tuvel::views {

// Writes the labels of the assets without a disposal date to the PDF at `path`, whole or not at all (an earlier
// file keeps its bytes when the writing fails); the number of labels written. 0 with `error` saying why when there
// is no asset in use or the file could not be written.
int writeAssetLabels(const Database &db, const QString &user, const QString &path, QString *error);

} // namespace tuvel::views
